/*
 * Compares the balances stated for an account with those that follow from its stored bookings.
 * DaySums and points_of load one account's data; check_account then walks the points from the
 * earliest, the anchor, and fills the report with checks, gaps between statements and days of
 * negative cash. balance_history applies the same anchor arithmetic to give a series of days. The
 * remaining functions change the data behind this: they add or delete points the user gave, and
 * turn a skipped row into a booking.
 */
#include "app/balance_service.h"

#include "app/clock.h"
#include "app/config.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/import_service/rule_matching.h"
#include "app/import_service/stated_balances.h"
#include "app/import_service/transaction_record.h"

#include <QDate>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace balance_service {

namespace {

// Year first and padded with zeros, so comparing two such texts compares the dates. The sorting,
// searching and range tests on days below depend on this form.
const QString ISO = QStringLiteral("yyyy-MM-dd");

QString day_text(const QString& iso) { return formatting::format_date_display(iso); }

// Goes through QDate so that month ends come out right: 2025-02-28 gives 2025-03-01. A text that
// is no date gives an empty string.
QString next_day(const QString& iso) { return QDate::fromString(iso, ISO).addDays(1).toString(ISO); }

// A stated balance as loaded for one account. The calculations use end_day, while date is kept as
// stated for the report. import_id is empty for a balance the user gave.
struct Point {
    qint64 id = 0;
    QString date;
    QString end_day;  // the day at whose end it holds
    qint64 cents = 0;
    QString kind;
    bool at_day_start = false;
    std::optional<qint64> import_id;
};

// Running sums of an account's bookings by day, in cents.
class DaySums {
public:
    DaySums(database::Connection& conn, qint64 account_id) {
        // Each amount is rounded to cents before it is added, so floating-point errors cannot
        // build up in the sum. A booking without a booking date counts on its value date, and one
        // with neither date is left out. The order by day is what the binary search in through
        // relies on.
        database::Statement st = conn.prepare(QStringLiteral(
            "SELECT COALESCE(booking_date, value_date) AS day, SUM(CAST(ROUND(amount * 100) AS INTEGER)) "
            "FROM transactions WHERE account_id = ? AND COALESCE(booking_date, value_date) IS NOT NULL "
            "GROUP BY day ORDER BY day"));
        st.bind({account_id});
        qint64 running = 0;
        while (st.step()) {
            // through_ holds totals, not daily amounts, at the same index as days_: -10,00 on the
            // first day and 25,00 on the second give -1000 and 1500.
            running += st.column(1).toLongLong();
            days_.push_back(st.column(0).toString());
            through_.push_back(running);
        }
    }
    // The sum of all bookings up to and including `day`.
    qint64 through(const QString& day) const {
        // Finds the first day later than the wanted one; the entry before it holds the answer.
        // With bookings on the 3rd and the 10th, the 5th gives n = 1 and so the total of the 3rd.
        // A day before the first booking gives 0.
        const auto it = std::upper_bound(days_.begin(), days_.end(), day);
        const auto n = it - days_.begin();
        return n == 0 ? 0 : through_[size_t(n - 1)];
    }
    const std::vector<QString>& days() const { return days_; }
    bool empty() const { return days_.empty(); }

private:
    std::vector<QString> days_;
    std::vector<qint64> through_;
};

std::vector<Point> points_of(database::Connection& conn, qint64 account_id) {
    std::vector<Point> points;
    // Points without a currency count as euros, which includes those from add_balance_point.
    // Points in another currency are left out, because their amounts cannot be compared with the
    // sums.
    database::Statement st = conn.prepare(
        QStringLiteral("SELECT id, balance_date, amount_cents, kind, at_day_start, import_id FROM balance_points "
                       "WHERE account_id = ? AND (currency IS NULL OR currency = 'EUR') ORDER BY id"));
    st.bind({account_id});
    while (st.step()) {
        Point p;
        p.id = st.column(0).toLongLong();
        p.date = st.column(1).toString();
        p.cents = st.column(2).toLongLong();
        p.kind = st.column(3).toString();
        p.at_day_start = st.column(4).toLongLong() != 0;
        if (!st.column(5).isNull()) p.import_id = st.column(5).toLongLong();
        p.end_day = import_service::end_of_day_date(p.date, p.at_day_start);
        points.push_back(std::move(p));
    }
    // Later code takes front() as the anchor, so the order matters. The sort is stable: of several
    // points at the same end of day, the one with the lowest id comes first.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.end_day < b.end_day; });
    return points;
}

// Deleted bookings come before skipped rows, each by id. explain takes the first match, so this
// order decides between candidates of equal amount. Rows without a booking date are left out, as
// they cannot be placed in a range of days.
std::vector<Candidate> candidates_of(database::Connection& conn, qint64 account_id) {
    std::vector<Candidate> out;
    for (const database::Row& row : conn.fetch_all(
             QStringLiteral("SELECT id, booking_date, amount, deleted_at FROM deleted_bookings WHERE account_id = ? "
                            "AND booking_date IS NOT NULL ORDER BY id"),
             {account_id})) {
        out.push_back({QStringLiteral("geloescht"), row.at(0).toLongLong(), row.at(1).toString(),
                       formatting::to_cents(row.at(2).toDouble()), row.at(3).toString()});
    }
    for (const database::Row& row :
         conn.fetch_all(QStringLiteral("SELECT s.id, s.booking_date, s.amount, i.imported_at FROM skipped_rows s "
                                       "JOIN imports i ON i.id = s.import_id WHERE s.account_id = ? "
                                       "AND s.booking_date IS NOT NULL ORDER BY s.id"),
                        {account_id})) {
        out.push_back({QStringLiteral("uebersprungen"), row.at(0).toLongLong(), row.at(1).toString(),
                       formatting::to_cents(row.at(2).toDouble()), row.at(3).toString()});
    }
    return out;
}

// One or two candidates inside (after, through] whose amounts make up the difference exactly.
std::vector<Candidate> explain(const std::vector<Candidate>& all, const QString& after, const QString& through,
                               qint64 difference) {
    if (difference == 0) return {};
    std::vector<const Candidate*> in_range;
    for (const Candidate& c : all) {
        // The first day is excluded and the last included, matching the bookings summed between
        // two points: those of the starting day are already part of its balance.
        if (c.booking_date > after && c.booking_date <= through) in_range.push_back(&c);
    }
    // A missing booking of -2,50 leaves the bank's balance 2,50 below ours: the difference is its amount.
    for (const Candidate* c : in_range) {
        // A single booking is preferred to a pair, and the earliest in the list wins.
        if (c->cents == difference) return {*c};
    }
    // Finds a pair in one pass by looking up the amount each candidate still lacks. For a
    // difference of -3000 with -1000 and -2000, the second looks for -1000 and finds the first.
    QHash<qint64, const Candidate*> by_amount;
    for (const Candidate* c : in_range) {
        // The lookup comes before the insert, so a candidate cannot pair with itself: one booking
        // of -1000 does not explain -2000.
        if (const Candidate* other = by_amount.value(difference - c->cents, nullptr)) return {*other, *c};
        if (!by_amount.contains(c->cents)) by_amount.insert(c->cents, c);
    }
    return {};
}

QString explanation_text(const std::vector<Candidate>& found) {
    QStringList parts;
    for (const Candidate& c : found) {
        // The first ten characters of the date-time are its date.
        const QString when = day_text(c.when.left(10));
        if (c.source == QLatin1String("geloescht")) {
            parts << QStringLiteral("der am %1 gelöschten Buchung vom %2 (%3)")
                         .arg(when, day_text(c.booking_date), formatting::format_euro_cents(c.cents));
        } else {
            parts << QStringLiteral("der beim Import vom %1 als Duplikat übersprungenen Zeile vom %2 (%3)")
                         .arg(when, day_text(c.booking_date), formatting::format_euro_cents(c.cents));
        }
    }
    if (parts.isEmpty()) return QString();
    return QStringLiteral("Die Abweichung entspricht %1.").arg(parts.join(QStringLiteral(" und ")));
}

// The days each import of the account covers: from its opening (or first booking) to its closing (or last).
std::vector<std::pair<QString, QString>> covered_ranges(database::Connection& conn, qint64 account_id,
                                                        const std::vector<Point>& points) {
    // One range per import, widened by its bookings and by its points. Bookings from 5 to 20 March
    // with an opening for 1 March and a closing on 31 March cover the whole month, so quiet days
    // at either end do not count as missing.
    std::map<qint64, std::pair<QString, QString>> by_import;
    auto widen = [&](qint64 import_id, const QString& from, const QString& to) {
        auto [it, added] = by_import.try_emplace(import_id, from, to);
        if (!added) {
            it->second.first = std::min(it->second.first, from);
            it->second.second = std::max(it->second.second, to);
        }
    };
    for (const database::Row& row :
         conn.fetch_all(QStringLiteral("SELECT import_id, MIN(COALESCE(booking_date, value_date)), "
                                       "MAX(COALESCE(booking_date, value_date)) FROM transactions WHERE account_id = ? "
                                       "AND COALESCE(booking_date, value_date) IS NOT NULL GROUP BY import_id"),
                        {account_id})) {
        widen(row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toString());
    }
    for (const Point& p : points) {
        // A balance the user gave says nothing about which days have been imported.
        if (!p.import_id) continue;
        // An opening holds at the end of the day before the statement's first day.
        const QString day = p.kind == QLatin1String("eroeffnung") ? next_day(p.end_day) : p.end_day;
        widen(*p.import_id, day, day);
    }
    std::vector<std::pair<QString, QString>> ranges;
    for (const auto& [id, range] : by_import) ranges.push_back(range);
    return ranges;
}

// The first and last day of [from, to] that no range covers; nothing when all are covered.
std::optional<std::pair<QString, QString>> uncovered(const std::vector<std::pair<QString, QString>>& ranges,
                                                     const QString& from, const QString& to) {
    std::optional<QString> first, last;
    // Tests each day separately, so the ranges may overlap and come in any order. An invalid start
    // date ends the loop at once.
    for (QDate d = QDate::fromString(from, ISO), end = QDate::fromString(to, ISO); d.isValid() && d <= end;
         d = d.addDays(1)) {
        const QString day = d.toString(ISO);
        const bool covered =
            std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first <= day && day <= r.second; });
        if (covered) continue;
        // Only the outer days are kept. If 1 to 5 and 20 to 28 February are uncovered, the result
        // is 1 to 28 February, although days between them are covered.
        if (!first) first = day;
        last = day;
    }
    if (!first) return std::nullopt;
    return std::make_pair(*first, *last);
}

// Appends the results for one account to the report. The balance checks and gaps need at least one
// point; the cash check runs without any.
void check_account(database::Connection& conn, qint64 account_id, const QString& account_name, bool cash,
                   BalanceReport& report) {
    const std::vector<Point> points = points_of(conn, account_id);
    const DaySums sums(conn, account_id);
    if (!points.empty()) {
        const std::vector<Candidate> candidates = candidates_of(conn, account_id);
        const Point& anchor = points.front();
        // The bookings up to the anchor's day are already contained in its stated balance, so they
        // are subtracted from each later sum.
        const qint64 base = sums.through(anchor.end_day);
        std::vector<std::pair<QString, QString>> ranges;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            BalanceCheck c;
            c.point_id = p.id;
            c.account_id = account_id;
            c.account_name = account_name;
            c.date = p.date;
            c.kind = p.kind;
            c.at_day_start = p.at_day_start;
            c.import_id = p.import_id;
            c.stated = p.cents;
            // With an anchor of 10000, a base of 2500 and a sum of 500 through the point's day,
            // the computed balance is 10000 + (500 - 2500) = 8000. A stated 7750 then differs by
            // -250. The anchor is compared with itself and so always has the difference 0.
            c.computed = i == 0 ? p.cents : anchor.cents + (sums.through(p.end_day) - base);
            c.difference = c.stated - c.computed;
            c.status = i == 0              ? QStringLiteral("anker")
                       : c.difference == 0 ? QStringLiteral("stimmig")
                                           : QStringLiteral("abweichung");
            if (c.difference != 0) {
                // The search starts at the anchor, not at the previous point, because the
                // difference has built up since the anchor. One missing booking therefore explains
                // every later point it affects.
                c.explanation = explain(candidates, anchor.end_day, p.end_day, c.difference);
                c.explanation_text = explanation_text(c.explanation);
            }
            report.checks.push_back(std::move(c));

            // Between statements: one's last balance and the next one's first disagree over days no import covers.
            if (i == 0) continue;
            const Point& before = points[i - 1];
            // Only neighbouring points from two different imports can show a gap. A point the user
            // gave between two statements separates them for this test.
            if (!before.import_id || !p.import_id || *before.import_id == *p.import_id) continue;
            if (p.end_day <= before.end_day) continue;
            // Measured from the previous point rather than the anchor, so an older error is not
            // reported again for each later statement. A closing of 10000, a next opening of 5000
            // and no bookings between them give -5000.
            const qint64 missing = p.cents - (before.cents + sums.through(p.end_day) - sums.through(before.end_day));
            if (missing == 0) continue;
            // Loaded at the first disagreement and then reused, so an account whose statements
            // connect needs no extra query.
            if (ranges.empty()) ranges = covered_ranges(conn, account_id, points);
            // The day of the earlier balance is settled by that balance, so the search starts one
            // day later. If imports cover every day up to the later balance, no gap is added.
            const auto gap = uncovered(ranges, next_day(before.end_day), p.end_day);
            if (!gap) continue;
            BalanceGap g;
            g.account_id = account_id;
            g.from = gap->first;
            g.to = gap->second;
            g.cents = missing;
            g.text = QStringLiteral("Lücke zwischen %1 und %2: es fehlen Buchungen über %3.")
                         .arg(day_text(g.from), day_text(g.to), formatting::format_euro_cents(missing));
            report.gaps.push_back(std::move(g));
        }
    }
    if (!cash) return;
    // Counted cash is the check of a cash account: it never falls below zero.
    const qint64 start = points.empty() ? 0 : points.front().cents;
    // Without a point the cash starts at zero before the first booking, and the empty text makes
    // the loop take in all days.
    const QString after = points.empty() ? QString() : points.front().end_day;
    const qint64 base = points.empty() ? 0 : sums.through(after);
    for (const QString& day : sums.days()) {
        // On the anchor's day the stated balance applies, and earlier days cannot be judged from
        // it.
        if (!after.isEmpty() && day <= after) continue;
        // Later points do not reset the balance. A count of 5000 with a base of 1000 and a sum of
        // -7000 through the day gives -3000, which is reported; exactly zero is not.
        const qint64 balance = start + sums.through(day) - base;
        if (balance >= 0) continue;
        report.cash_negative.push_back({account_id, day, balance,
                                        QStringLiteral("Kassenbestand negativ am %1: %2.")
                                            .arg(day_text(day), formatting::format_euro_cents(balance))});
    }
}

}  // namespace

QString kind_label(const QString& kind) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("eroeffnung"), QStringLiteral("Anfangssaldo")},
        {QStringLiteral("schluss"), QStringLiteral("Endsaldo")},
        {QStringLiteral("tagesende"), QStringLiteral("Tagessaldo")},
        {QStringLiteral("kontoauszug"), QStringLiteral("Kontoauszug")},
        {QStringLiteral("kassensturz"), QStringLiteral("Kassensturz")},
        {QStringLiteral("anfangsbestand"), QStringLiteral("Anfangsbestand")}};
    // A kind that is not in the table is shown by its key.
    return labels.value(kind, kind);
}

bool is_user_kind(const QString& kind) {
    return kind == QLatin1String("kontoauszug") || kind == QLatin1String("kassensturz") ||
           kind == QLatin1String("anfangsbestand");
}

// An anchor does not count as a disagreement. A report without points can therefore agree as well,
// so has_points is needed to tell "correct" from "nothing to compare".
bool BalanceReport::all_agree() const {
    return gaps.empty() && cash_negative.empty() &&
           std::none_of(checks.begin(), checks.end(),
                        [](const BalanceCheck& c) { return c.status == QLatin1String("abweichung"); });
}

BalanceReport check_balances(std::optional<qint64> account_id) {
    BalanceReport report;
    // Reads only: no write lock.
    database::Connection conn(config::get_db_path(), false);
    // An id that matches no account gives an empty report rather than an error.
    const database::Rows accounts =
        account_id ? conn.fetch_all(QStringLiteral("SELECT id, name, kind FROM accounts WHERE id = ?"), {*account_id})
                   : conn.fetch_all(QStringLiteral("SELECT id, name, kind FROM accounts ORDER BY id"));
    for (const database::Row& row : accounts) {
        check_account(conn, row.at(0).toLongLong(), row.at(1).toString(),
                      row.at(2).toString() == QLatin1String("kasse"), report);
    }
    return report;
}

qint64 add_balance_point(qint64 account_id, const QString& iso_date, qint64 cents, const QString& kind,
                         const QString& note) {
    // Parsing also rejects days that do not exist, such as 2025-02-30. Both checks come before the
    // INSERT, so bad input stores nothing.
    if (!QDate::fromString(iso_date, ISO).isValid()) throw std::invalid_argument("date");
    if (!is_user_kind(kind)) throw std::invalid_argument("kind");
    // An opening balance holds before the bookings of its day.
    const bool at_day_start = kind == QLatin1String("anfangsbestand");
    return database::execute(
        QStringLiteral("INSERT INTO balance_points (account_id, import_id, balance_date, amount_cents, kind, "
                       "at_day_start, currency, note, created_at) VALUES (?, NULL, ?, ?, ?, ?, NULL, ?, ?)"),
        {account_id, iso_date, cents, kind, at_day_start ? 1 : 0, note.isEmpty() ? QVariant() : QVariant(note),
         appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
}

// The condition on import_id limits this to points the user gave, which add_balance_point stores
// with NULL there. The id of an imported point is silently ignored.
void delete_balance_point(qint64 point_id) {
    database::execute(QStringLiteral("DELETE FROM balance_points WHERE id = ? AND import_id IS NULL"), {point_id});
}

std::vector<BalanceDay> balance_history(qint64 account_id) {
    // Reads only: no write lock.
    database::Connection conn(config::get_db_path(), false);
    const std::vector<Point> points = points_of(conn, account_id);
    const DaySums sums(conn, account_id);
    std::vector<QString> days = sums.days();
    // A point may fall on a day without bookings; adding its day makes the stated balance appear
    // in the series.
    for (const Point& p : points) days.push_back(p.end_day);
    std::sort(days.begin(), days.end());
    // unique removes only equal neighbours, so the days must be sorted first.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const qint64 start = points.empty() ? 0 : points.front().cents;
    const QString after = points.empty() ? QString() : points.front().end_day;
    const qint64 base = points.empty() ? 0 : sums.through(after);
    std::vector<BalanceDay> out;
    for (const QString& day : days) {
        // Unlike the cash check, this keeps the anchor's day: there the sum equals the base and
        // the result is the stated balance itself.
        if (!after.isEmpty() && day < after) continue;
        out.push_back({day, start + sums.through(day) - base});
    }
    return out;
}

qint64 take_skipped_row(qint64 skipped_row_id) {
    database::Connection conn = database::get_connection();
    const auto row = conn.fetch_one(
        QStringLiteral("SELECT import_id, account_id, raw_json FROM skipped_rows WHERE id = ?"), {skipped_row_id});
    // The row is deleted once it has been booked, so a second call with the same id ends here
    // instead of booking it twice.
    if (!row) throw std::invalid_argument("skipped row");
    const QJsonObject json = QJsonDocument::fromJson(row->at(2).toString().toUtf8()).object();
    auto text_of = [&](const char* key) { return json.value(QLatin1String(key)).toString(); };
    import_service::TransactionRecord r;
    // Set only when the value is a text. A JSON null leaves the date unset, and it is stored as
    // NULL instead of as an empty string.
    if (json.value(QLatin1String("booking_date")).isString()) r.booking_date = text_of("booking_date");
    if (json.value(QLatin1String("value_date")).isString()) r.value_date = text_of("value_date");
    r.party_name = text_of("party_name");
    r.party_iban = text_of("party_iban");
    r.party_bic = text_of("party_bic");
    r.booking_text = text_of("booking_text");
    r.purpose = text_of("purpose");
    r.amount = json.value(QLatin1String("amount")).toDouble();
    r.currency = text_of("currency");
    // Tested first so that an unknown balance stays distinct from a balance of 0.
    if (json.value(QLatin1String("balance_after")).isDouble()) r.balance_after = json.value("balance_after").toDouble();
    const QVariant account = row->at(1);
    // The next occurrence that no stored booking of the account holds.
    database::Statement find = conn.prepare(
        QStringLiteral("SELECT 1 FROM transactions WHERE duplicate_hash = ? AND IFNULL(account_id, 0) = ? LIMIT 1"));
    QByteArray buffer;
    QString hash;
    // Counts the occurrences of an otherwise equal booking: if the hashes for 1 and 2 are already
    // stored for the account, the row gets the one for 3. The loop ends at the first free hash.
    for (int k = 1;; ++k) {
        char hex[64];
        import_service::sha256::to_hex(import_service::occurrence_hash_digest(r, k, buffer), hex);
        // The 64 hex digits fill the array without a terminating zero, so the length has to be
        // given.
        hash = QString::fromLatin1(hex, 64);
        // A missing account is bound as 0 to match the IFNULL in the query, since in SQL NULL
        // never equals NULL.
        find.bind({hash, account.isNull() ? 0 : account.toLongLong()});
        const bool taken = find.step();
        // SQLite does not accept new values for a statement that is still being stepped, so it is
        // reset before the next round binds.
        find.reset();
        if (!taken) break;
    }
    // The stored rules choose the category; when none results, it is stored as NULL.
    const import_service::RuleSet rules(conn);
    const std::optional<qint64> category = rules.categorize(r);
    const qint64 id = conn.execute(
        QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name, "
                       "party_iban, party_bic, booking_text, purpose, amount, currency, balance_after, category_id, "
                       "manual_changed, duplicate_hash, raw_json, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        {row->at(0), account, r.booking_date ? QVariant(*r.booking_date) : QVariant(),
         r.value_date ? QVariant(*r.value_date) : QVariant(), r.party_name, r.party_iban, r.party_bic, r.booking_text,
         r.purpose, r.amount, r.currency, r.balance_after ? QVariant(*r.balance_after) : QVariant(),
         category ? QVariant(qlonglong(*category)) : QVariant(), hash, row->at(2),
         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // Also stops the row from being offered as the explanation of a difference, now that its
    // amount is in the sums.
    conn.execute(QStringLiteral("DELETE FROM skipped_rows WHERE id = ?"), {skipped_row_id});
    // Moves the row from one counter to the other: 40 imported and 3 duplicates become 41 and 2.
    // MAX keeps the second from going below zero.
    conn.execute(QStringLiteral("UPDATE imports SET imported_count = imported_count + 1, "
                                "duplicate_count = MAX(duplicate_count - 1, 0) WHERE id = ?"),
                 {row->at(0)});
    // One commit covers the new booking, the removed row and the counters, so they become
    // permanent together.
    conn.commit();
    return id;
}

}  // namespace balance_service
