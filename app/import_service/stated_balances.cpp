/*
 * Collects the balances a bank states in a file and checks them against the file's bookings.
 * Balances come from single lines above or below the table (balance_of_line) and from the balance
 * column (running_balance_points). check_file_balances orders both by day, starts from the
 * earliest and adds the bookings day by day until a stated balance disagrees. Amounts are whole
 * cents, and dates are yyyy-MM-dd text, so comparing them as strings orders them by time.
 */
#include "app/import_service/stated_balances.h"

#include "app/formatting.h"
#include "app/import_service/bank_layouts.h"
#include "app/import_service/errors.h"
#include "app/import_service/field_parsing.h"
#include "app/import_service/import_table.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace import_service {

namespace {

// Words of a balance line that mark the balance before the bookings.
// "Letzter Kontostand" above a table is the balance the period starts from.
const QStringList OPENING_WORDS = {QStringLiteral("alter"),   QStringLiteral("anfang"),    QStringLiteral("letzter"),
                                   QStringLiteral("vortrag"), QStringLiteral("eröffnung"), QStringLiteral("opening"),
                                   QStringLiteral("start")};

// Expects text from normalize_header_text. "kontostand" and "saldo" may stand anywhere in the
// label, while the English words count only at its start, so a longer text that merely mentions a
// balance is not taken for one.
bool is_balance_label(const QString& normalized) {
    return normalized.contains(QLatin1String("kontostand")) || normalized.contains(QLatin1String("saldo")) ||
           normalized.startsWith(QLatin1String("balance")) || normalized.startsWith(QLatin1String("opening balance")) ||
           normalized.startsWith(QLatin1String("closing balance"));
}

// The first date in the text, as yyyy-MM-dd. Two-digit years are taken as 20xx, so "1.2.24" gives
// 2024-02-01. The lookahead refuses a year followed by a further digit, so "01.02.123" is no date.
std::optional<QString> date_in(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("(\\d{4}-\\d{2}-\\d{2})|(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})(?!\\d)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QDate date;
    if (!m.captured(1).isEmpty()) {
        date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    } else {
        int year = m.captured(4).toInt();
        if (m.captured(4).size() == 2) year += 2000;
        date = QDate(year, m.captured(3).toInt(), m.captured(2).toInt());
    }
    // The pattern checks only the shape; "31.02.2024" matches it and is dropped here.
    if (!date.isValid()) return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// An amount cell, perhaps with its currency after it ("5.000,01 EUR", "-12,50 €").
std::optional<std::pair<qint64, QString>> amount_in(const QString& cell, const ImportOptions& options) {
    QString t = text::trim(cell);
    QString currency;
    static const QRegularExpression code(QStringLiteral("\\s*([A-Z]{3}|€)$"));
    const QRegularExpressionMatch m = code.match(t);
    if (m.hasMatch()) {
        currency = m.captured(1) == QStringLiteral("€") ? QStringLiteral("EUR") : m.captured(1);
        t = text::trim(t.left(m.capturedStart()));
    }
    // Keeps words away from parse_amount. A date such as 31.12.2024 has this shape too, which is
    // why balance_of_line sets date cells aside before asking for an amount.
    static const QRegularExpression amount_like(QStringLiteral("^[+-]?[0-9][0-9.,' ]*$"));
    if (t.isEmpty() || !amount_like.match(t).hasMatch()) return std::nullopt;
    try {
        // A balance line is written as the bank writes its amounts.
        return std::make_pair(formatting::to_cents(parse_amount(t, options)), currency);
    } catch (const ImportErrorFriendly&) {
        // A cell that looks like an amount but cannot be parsed is simply not an amount; it must
        // not stop the import.
        return std::nullopt;
    }
}

}  // namespace

// A balance at the start of a day equals the one at the end of the day before: an opening balance
// of 2024-03-01 holds at the end of 2024-02-29. This puts opening and closing balances on one
// scale. A date that cannot be read is returned unchanged.
QString end_of_day_date(const QString& iso_date, bool at_day_start) {
    if (!at_day_start) return iso_date;
    const QDate d = QDate::fromString(iso_date, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) : iso_date;
}

// Reads one line of cells as a balance, or gives nothing when its first cell with text is no
// balance label or no amount follows. A missing date or currency stays empty; check_file_balances
// fills in the date.
std::optional<StatedBalance> balance_of_line(const QStringList& cells, const ImportOptions& options) {
    int label = -1;
    for (int i = 0; i < cells.size(); ++i) {
        if (text::is_blank(cells[i])) continue;
        label = i;
        break;
    }
    if (label < 0) return std::nullopt;
    const QString normalized = normalize_header_text(cells[label]);
    if (!is_balance_label(normalized)) return std::nullopt;
    StatedBalance balance;
    // A label counts as a closing balance unless one of the opening words occurs in it.
    balance.kind = QStringLiteral("schluss");
    for (const QString& word : OPENING_WORDS) {
        if (normalized.contains(word)) {
            balance.kind = QStringLiteral("eroeffnung");
            balance.at_day_start = true;
        }
    }
    bool have_amount = false;
    // Starts at the label itself because the date may be part of it, as in "Kontostand vom
    // 31.12.2024". The first date found is kept, and the label cell is never tried as an amount.
    for (int i = label; i < cells.size(); ++i) {
        const std::optional<QString> date = date_in(cells[i]);
        if (balance.date.isEmpty() && date) balance.date = *date;
        if (i == label) continue;
        const QString cell = text::trim(cells[i]);
        // Ten characters is the length of 31.12.2024 and of 2024-12-31, so a cell this short with
        // a date in it holds nothing else of use.
        if (date && date_in(cell) && cell.size() <= 10) continue;  // the date cell, no amount
        if (!have_amount) {
            if (const auto amount = amount_in(cell, options)) {
                balance.cents = amount->first;
                if (!amount->second.isEmpty()) balance.currency = amount->second;
                have_amount = true;
                continue;
            }
        }
        static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
        // A currency in a cell of its own counts only after the amount, and only if the amount
        // cell did not already carry one.
        if (have_amount && balance.currency.isEmpty() && code.match(cell).hasMatch()) balance.currency = cell;
    }
    if (!have_amount) return std::nullopt;
    return balance;
}

// The same booking form as file_bookings gives, made from a finished record. Without either date
// it stays empty, and the balance check passes over such a booking.
FileBooking file_booking_of(const TransactionRecord& r) {
    FileBooking b;
    b.date = r.booking_date ? *r.booking_date : r.value_date.value_or(QString());
    b.cents = formatting::to_cents(r.amount);
    if (r.balance_after) b.balance_after = formatting::to_cents(*r.balance_after);
    b.currency = r.currency;
    return b;
}

// Reads the bookings straight from the table's text cells. Rows without a readable booking or
// value date are left out, and a table without an amount column gives none.
std::vector<FileBooking> file_bookings(const ImportTable& table, const ImportOptions& options) {
    const int booking = table.column_index(QStringLiteral("booking_date"));
    const int value = table.column_index(QStringLiteral("value_date"));
    const int amount = table.column_index(QStringLiteral("amount"));
    const int balance = table.column_index(QStringLiteral("balance_after"));
    const int currency = table.column_index(QStringLiteral("currency"));
    std::vector<FileBooking> rows;
    if (amount < 0) return rows;
    rows.reserve(table.rows.size());
    for (const QStringList& row : table.rows) {
        try {
            FileBooking b;
            std::optional<QString> date = booking >= 0 ? parse_date(row.value(booking), options) : std::nullopt;
            if (!date && value >= 0) date = parse_date(row.value(value), options);
            if (!date) continue;
            b.date = *date;
            b.cents = formatting::to_cents(parse_amount(row.value(amount), options));
            // A blank balance cell leaves the balance unset, which is different from a balance of
            // zero.
            if (balance >= 0 && !text::is_blank(row.value(balance))) {
                b.balance_after = formatting::to_cents(parse_amount(row.value(balance), options));
            }
            if (currency >= 0) b.currency = text::trim(row.value(currency)).toUpper();
            // Added last, so a row that fails in any cell leaves no half-filled booking behind.
            rows.push_back(std::move(b));
        } catch (const ImportErrorFriendly&) {
            continue;  // the import itself names such a row
        }
    }
    return rows;
}

namespace {

// True when the bank wrote its newest booking first.
bool newest_first(const std::vector<FileBooking>& rows) {
    // Judged by the first and last row alone; with equal dates the file counts as oldest first.
    return !rows.empty() && rows.front().date > rows.back().date;
}

}  // namespace

// One point per day, holding the balance after that day's last booking. The rows are walked oldest
// first whichever way the file runs: with 2024-03-02 at 120, 2024-03-01 at 100 and 2024-03-01 at
// 80 in file order, the walk meets 80, then 100, then 120, and gives 100 for the first day and 120
// for the second.
std::vector<StatedBalance> running_balance_points(const std::vector<FileBooking>& rows) {
    std::vector<StatedBalance> points;
    const bool reversed = newest_first(rows);
    const size_t n = rows.size();
    for (size_t k = 0; k < n; ++k) {
        const FileBooking& row = rows[reversed ? n - 1 - k : k];
        if (!row.balance_after || row.date.isEmpty()) continue;
        if (!points.empty() && points.back().date == row.date) {
            points.back().cents = *row.balance_after;  // a later row of the same day
            continue;
        }
        StatedBalance p;
        p.date = row.date;
        p.cents = *row.balance_after;
        p.kind = QStringLiteral("tagesende");
        p.currency = row.currency;
        points.push_back(std::move(p));
    }
    return points;
}

namespace {

// The first currency given stands for the whole file; without any, euro is assumed.
QString bookings_currency(const std::vector<FileBooking>& rows) {
    for (const FileBooking& row : rows) {
        if (!row.currency.isEmpty()) return row.currency;
    }
    return QStringLiteral("EUR");
}

}  // namespace

// Compares every usable balance with the bookings between it and the earliest one. Without any
// balance the check is returned as constructed; sums too large for 64 bits end it with status
// None, not a verdict.
FileBalanceCheck check_file_balances(const std::vector<StatedBalance>& stated, const std::vector<FileBooking>& rows) {
    FileBalanceCheck check;
    const QString currency = bookings_currency(rows);
    QString first_day, last_day;
    for (const FileBooking& row : rows) {
        if (row.date.isEmpty()) continue;
        if (first_day.isEmpty() || row.date < first_day) first_day = row.date;
        if (last_day.isEmpty() || row.date > last_day) last_day = row.date;
    }
    for (StatedBalance p : stated) {
        if (!p.currency.isEmpty() && p.currency != currency) continue;  // not comparable with the bookings
        // An undated opening balance belongs to the first booking day and an undated closing
        // balance to the last. With no dated bookings there is no day to give it, and it is
        // dropped.
        if (p.date.isEmpty()) p.date = p.at_day_start ? first_day : last_day;
        if (p.date.isEmpty()) continue;
        check.points.push_back(std::move(p));
    }
    for (StatedBalance& p : running_balance_points(rows)) {
        if (!p.currency.isEmpty() && p.currency != currency) continue;
        check.points.push_back(std::move(p));
    }
    if (check.points.empty()) return check;
    {
        // By the day each holds at, the file's own order kept among equals.
        std::vector<std::pair<QString, size_t>> keys;
        keys.reserve(check.points.size());
        for (size_t i = 0; i < check.points.size(); ++i) {
            // std::sort does not keep the order of equal items, so the index is part of the key.
            // An opening balance of 2024-03-02 gets the key 2024-03-01 and so stands beside a
            // closing balance of that day.
            keys.emplace_back(end_of_day_date(check.points[i].date, check.points[i].at_day_start), i);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<StatedBalance> sorted;
        sorted.reserve(keys.size());
        for (const auto& key : keys) sorted.push_back(std::move(check.points[key.second]));
        check.points = std::move(sorted);
    }
    check.status = FileBalanceCheck::Status::Consistent;
    // A single balance has nothing to be compared with and stays consistent.
    if (check.points.size() < 2) return check;

    // Bookings by day, summed in checked arithmetic: the file decides their size.
    std::vector<std::pair<QString, qint64>> by_day;
    {
        QHash<QString, qint64> sums;
        for (const FileBooking& row : rows) {
            if (row.date.isEmpty()) continue;
            // A day not seen before starts at zero.
            qint64& sum = sums[row.date];
            if (__builtin_add_overflow(sum, row.cents, &sum)) {
                check.status = FileBalanceCheck::Status::None;
                return check;
            }
        }
        by_day.reserve(size_t(sums.size()));
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) by_day.emplace_back(it.key(), it.value());
        // QHash has no order of its own, but the walk below needs the days ascending.
        std::sort(by_day.begin(), by_day.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const StatedBalance& base = check.points.front();
    const QString base_day = end_of_day_date(base.date, base.at_day_start);
    qint64 computed = base.cents;
    // The base balance already contains the bookings up to the end of its day, so these are
    // skipped. For an opening balance of 2024-03-01 the base day is 2024-02-29, and the bookings
    // of 2024-03-01 are counted.
    size_t next_day = 0;
    while (next_day < by_day.size() && by_day[next_day].first <= base_day) ++next_day;
    // The sum runs on from point to point. From a base of 10000 cents, with -2500 on the first day
    // and +1000 on the second, a balance at the end of the first day must be 7500 and one at the
    // end of the second 8500. Two balances for the same day are compared with the same sum, as the
    // second adds no bookings.
    for (size_t i = 1; i < check.points.size(); ++i) {
        const StatedBalance& p = check.points[i];
        const QString day = end_of_day_date(p.date, p.at_day_start);
        while (next_day < by_day.size() && by_day[next_day].first <= day) {
            if (__builtin_add_overflow(computed, by_day[next_day].second, &computed)) {
                check.status = FileBalanceCheck::Status::None;
                return check;
            }
            ++next_day;
        }
        if (computed == p.cents) continue;
        check.status = FileBalanceCheck::Status::Inconsistent;
        // Positive when the bank states more than the bookings add up to.
        const QString difference = formatting::format_euro_cents(p.cents - computed);
        // A day-end point comes from the balance column, where there can be many, so its message
        // names the day.
        if (p.kind == QLatin1String("tagesende")) {
            check.message = QStringLiteral(
                                "Die Buchungen dieser Datei ergeben am %1 %2, die Bank nennt als Saldo %3 "
                                "(Differenz %4).")
                                .arg(formatting::format_date_display(p.date), formatting::format_euro_cents(computed),
                                     formatting::format_euro_cents(p.cents), difference);
        } else {
            check.message =
                QStringLiteral("Die Buchungen dieser Datei ergeben %1, die Bank nennt als %2 %3 (Differenz %4).")
                    .arg(formatting::format_euro_cents(computed),
                         p.kind == QLatin1String("eroeffnung") ? QStringLiteral("Anfangssaldo")
                                                               : QStringLiteral("Endsaldo"),
                         formatting::format_euro_cents(p.cents), difference);
        }
        // Only the first disagreement is reported; since the sum runs on, the same gap would
        // usually show again at later balances.
        break;
    }
    return check;
}

// For a table whose rows are still text: the amounts and dates are parsed with the given options,
// so these must be the ones meant for the import.
FileBalanceCheck check_table_balances(const ImportTable& table, const ImportOptions& options) {
    return check_file_balances(table.balances, file_bookings(table, options));
}

}  // namespace import_service
