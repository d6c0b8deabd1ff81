#include "app/import_service/statement_rows.h"
#include "app/import_service/stated_balances.h"

#include "app/import_service/amount_columns.h"
#include "app/import_service/date_columns.h"
#include "app/import_service/errors.h"
#include "app/import_service/row_chunks.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

#include <QDate>
#include <QRegularExpression>

#include <functional>

namespace import_service {

namespace {

// parse_date may give no value or throw; both mean "no date" here, so the footer search can probe
// a row without ending the import.
bool is_date(const QString& cell, const ImportOptions& options) {
    try {
        return parse_date(cell, options).has_value();
    } catch (const ImportErrorFriendly&) {
        return false;
    }
}

// The first cell that is not blank decides alone; a row of blank cells gives false.
bool is_balance_row(const QStringList& cells) {
    for (const QString& cell : cells) {
        if (!text::is_blank(cell)) return is_balance_line_word(cell);
    }
    return false;
}

// Closes the gaps in place and keeps the order. With drop = {false, true, false} row 2 moves to
// slot 1, kept ends at 2 and both lists are cut to two entries. drop needs an entry for each row.
void remove_rows(ImportTable& table, const std::vector<bool>& drop) {
    size_t kept = 0;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) {
            table.rows[kept] = std::move(table.rows[i]);
            table.row_lines[kept] = table.row_lines[i];
        }
        ++kept;
    }
    table.rows.resize(kept);
    table.row_lines.resize(kept);
}

// A date cell in the usual "dd.mm.yyyy" or "yyyy-mm-dd" form that parse_date
// would surely accept under these options; false leaves the cell to parse_date.
bool surely_valid_date(const QString& cell, const ImportOptions& options) {
    if (cell.size() != 10) return false;
    const QChar* c = cell.constData();
    auto digits = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            const char16_t u = c[i].unicode();
            if (u < u'0' || u > u'9') return -1;
            v = v * 10 + (u - u'0');
        }
        return v;
    };
    const bool automatic = options.date_format == QLatin1String("auto");
    int d = -1, m = -1, y = -1;
    if (c[2] == u'.' && c[5] == u'.' && (automatic || options.date_format == QLatin1String("dd.mm.yyyy"))) {
        d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
    } else if (c[4] == u'-' && c[7] == u'-' && (automatic || options.date_format == QLatin1String("yyyy-mm-dd"))) {
        y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    }
    // 30.02.2024 splits into 30, 2 and 2024, but QDate refuses it, so the cell goes to parse_date.
    // The -1 of a non-digit or of an unmatched form fails here too.
    return d >= 1 && m >= 1 && y >= 0 && QDate::isValid(y, m, d);
}

// Every row for which `ok` is false, in order; checked in pieces at once.
std::vector<int> failing_rows(int rows, const std::function<bool(int)>& ok) {
    std::vector<std::vector<int>> found(size_t(row_chunk_count(rows)));
    for_row_chunks(rows, [&](int chunk, int from, int to) {
        for (int r = from; r < to; ++r) {
            if (!ok(r)) found[size_t(chunk)].push_back(r);
        }
    });
    std::vector<int> all;
    for (const std::vector<int>& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A column for the own IBAN goes before the preamble, and the first IBAN found wins. Finding none
// is no error and gives an empty text.
QString own_iban_of(const ImportTable& table, const HeaderMapping& m, const std::vector<QStringList>& preamble) {
    if (m.own_iban >= 0) {
        for (const QStringList& row : table.rows) {
            const QString iban = find_iban(row.value(m.own_iban));
            if (!iban.isEmpty()) return iban;
        }
    }
    for (const QStringList& record : preamble) {
        for (const QString& cell : record) {
            const QString iban = find_iban(cell);
            if (!iban.isEmpty()) return iban;
        }
    }
    return QString();
}

// The text after the tag, up to the next structured tag ("ABWA+", ...).
QString purpose_proper(const QString& purpose, const QString& tag) {
    // With the tag "SVWZ+", "EREF+7 SVWZ+Miete Mai ABWA+X" becomes "Miete Mai". Without the tag
    // the purpose stays unchanged.
    const qsizetype at = purpose.indexOf(tag);
    if (at < 0) return purpose;
    QString rest = purpose.mid(at + tag.size());
    static const QRegularExpression next_tag(QStringLiteral("\\s[A-Z]{4}\\+"));
    const QRegularExpressionMatch match = next_tag.match(rest);
    if (match.hasMatch()) rest.truncate(match.capturedStart());
    return text::trim(rest);
}

bool only_own_column_names(const QStringList& header) {
    for (const QString& h : header) {
        if (text::is_blank(h)) continue;
        const QString name = normalize_column_name(h);
        bool own = false;
        for (const auto& [key, internal] : CSV_COLUMN_MAP) own = own || key == name;
        if (!own) return false;
    }
    return true;
}

}  // namespace

void finish_statement_table(ImportTable& table, const HeaderMapping& m, const std::vector<QStringList>& preamble,
                            const ImportOptions& options) {
    const BankLayout& layout = *m.layout;
    const QStringList header = table.columns;
    table.own_iban = own_iban_of(table, m, preamble);
    for (const QStringList& record : preamble) {
        if (auto balance = balance_of_line(record, options)) table.balances.push_back(*balance);
    }
    for (int c = 0; c < m.internal.size() && c < table.columns.size(); ++c) {
        if (!m.internal[c].isEmpty()) table.columns[c] = m.internal[c];
    }
    const int booking = table.column_index(QStringLiteral("booking_date"));
    const int value = table.column_index(QStringLiteral("value_date"));
    const int amount = table.column_index(QStringLiteral("amount"));

    // Balance lines after the last booking end the table.
    auto blank_at = [](const QStringList& row, int c) { return c < 0 || text::is_blank(row.value(c)); };
    while (!table.rows.empty()) {
        const QStringList& row = table.rows.back();
        const int date_col = booking >= 0 ? booking : value;
        const bool no_amount = blank_at(row, amount) && blank_at(row, m.debit) && blank_at(row, m.credit);
        const bool footer = is_balance_row(row) || (!is_date(row.value(date_col), options) && no_amount);
        if (!footer) break;
        if (auto balance = balance_of_line(row, options)) table.balances.push_back(*balance);
        table.rows.pop_back();
        table.row_lines.pop_back();
    }

    // Pending rows can still change; booked, they come again.
    // A pending mark may stand where the date would be ("offen").
    for (const int date_col : {booking, value}) {
        if (date_col < 0) continue;
        std::vector<bool> drop(table.rows.size(), false);
        int marked = 0;
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const QStringList& row = table.rows[i];
            if (date_col >= row.size()) continue;
            const QString& cell = row[date_col];
            if (cell.isEmpty() || cell.front().isDigit()) continue;
            if (PENDING_STATUS_WORDS.contains(normalize_header_text(cell))) {
                drop[i] = true;
                ++marked;
            }
        }
        if (marked > 0) remove_rows(table, drop);
        table.pending_skipped += marked;
    }

    // Cancelled ones never were bookings.
    if (m.status >= 0) {
        const QStringList& pending =
            m.status_by_words || layout.pending_values.isEmpty() ? PENDING_STATUS_WORDS : layout.pending_values;
        std::vector<bool> drop(table.rows.size(), false);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const QString status = normalize_header_text(table.rows[i].value(m.status));
            if (pending.contains(status)) {
                drop[i] = true;
                ++table.pending_skipped;
            } else if (CANCELLED_STATUS_WORDS.contains(status)) {
                drop[i] = true;
                ++table.cancelled_skipped;
            }
        }
        if (table.pending_skipped > 0 || table.cancelled_skipped > 0) remove_rows(table, drop);
    }

    adapt_import_table(table);
    for (const QString& name : {QStringLiteral("booking_date"), QStringLiteral("value_date")}) {
        const int c = table.column_index(name);
        const int raw = int(m.internal.indexOf(name));
        settle_date_column(table, c, raw >= 0 && raw < header.size() ? text::trim(header[raw]) : name, options);
    }

    AmountColumns columns;
    columns.amount = table.column_index(QStringLiteral("amount"));
    columns.balance = table.column_index(QStringLiteral("balance_after"));
    columns.debit = m.debit;
    columns.credit = m.credit;
    columns.flag = m.flag;
    auto header_of = [&](int c, const QString& fallback) {
        return c >= 0 && c < header.size() ? text::trim(header[c]) : fallback;
    };
    columns.amount_header = header_of(int(m.internal.indexOf(QStringLiteral("amount"))), QStringLiteral("Betrag"));
    columns.balance_header =
        header_of(int(m.internal.indexOf(QStringLiteral("balance_after"))), QStringLiteral("Saldo"));
    columns.debit_header = header_of(m.debit, QStringLiteral("Soll"));
    columns.credit_header = header_of(m.credit, QStringLiteral("Haben"));
    // A row that is no booking at all says what it is.
    auto explain = [&](int r) -> QString {
        const QStringList& row = table.rows[size_t(r)];
        const QString prefix = QStringLiteral("Zeile %1: ").arg(table.line_of(r));
        if (is_balance_row(row) && r + 1 < table.row_count()) {
            return prefix + QStringLiteral("Nach dieser Saldenzeile folgen weitere Buchungen (ab Zeile %1).")
                                .arg(table.line_of(r + 1));
        }
        if (map_header(row.mid(0, header.size())).is_header()) {
            return prefix + QStringLiteral("Eine zweite Kopfzeile steht zwischen den Buchungen.");
        }
        return QString();
    };
    // Money out written as positive numbers: the sign turned before the amounts are settled.
    if (m.negate_amount) {
        for (QStringList& row : table.rows) {
            QString& cell = row[columns.amount];
            const QString t = text::trim(cell);
            if (t.isEmpty()) continue;
            if (t.startsWith(QLatin1Char('-')))
                cell = t.mid(1);
            else
                cell = QLatin1Char('-') + (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t);
        }
    }
    settle_amount_columns(table, columns, options, layout.decimal_hint);

    // The counterparty of money out stands in its own column.
    if (m.party_out >= 0) {
        const int party = table.column_index(QStringLiteral("party_name"));
        for (QStringList& row : table.rows) {
            if (text::trim(row[columns.amount]).startsWith(QLatin1Char('-'))) row[party] = row[m.party_out];
        }
    }
    if (!layout.purpose_tag.isEmpty()) {
        const int purpose = table.column_index(QStringLiteral("purpose"));
        for (QStringList& row : table.rows) row[purpose] = purpose_proper(row[purpose], layout.purpose_tag);
    }

    // Every date and amount is read here once, in the order the record reads
    // them, so that a bad one names its row. Large tables are checked in
    // pieces at once; the first bad row of all is the one reported.
    const int booking_col = table.column_index(QStringLiteral("booking_date"));
    const int value_col = table.column_index(QStringLiteral("value_date"));
    auto check_row = [&](int r) {
        const QStringList& row = table.rows[size_t(r)];
        if (!surely_valid_date(row[booking_col], options)) parse_date(row[booking_col], options);
        if (!surely_valid_date(row[value_col], options)) parse_date(row[value_col], options);
        // An empty amount is no booking of 0,00 €: the money stands in a column not read.
        if (text::is_blank(row[columns.amount])) throw ImportErrorFriendly(QStringLiteral("Der Betrag fehlt."));
        parse_amount(row[columns.amount], options);
        if (!text::is_blank(row[columns.balance])) parse_amount(row[columns.balance], options);
    };
    const std::vector<int> bad = failing_rows(table.row_count(), [&](int r) {
        try {
            check_row(r);
            return true;
        } catch (const ImportErrorFriendly&) {
            return false;
        }
    });
    // A row out of place (a second header, bookings after a balance line)
    // means the file is not one table: refused. Any other row that cannot be
    // read is listed and left out only with the user's word.
    std::vector<bool> drop(bad.empty() ? 0 : table.rows.size(), false);
    for (const int r : bad) {
        const QString better = explain(r);
        if (!better.isEmpty()) throw ImportErrorFriendly(better);
        try {
            check_row(r);
        } catch (const ImportErrorFriendly& e) {
            table.unreadable_rows.push_back(UnreadableRow{table.line_of(r), e.message()});
        }
        drop[size_t(r)] = true;
    }
    if (!bad.empty()) remove_rows(table, drop);
    table.layout_name = layout.name;
    // Only a file of nothing but the program's own columns was written for it,
    // by the user or another program; any other header marks a bank's export.
    table.bank_categories = layout.bank_category || !only_own_column_names(header);
}

}  // namespace import_service
