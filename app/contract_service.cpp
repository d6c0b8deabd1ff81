#include "app/contract_service.h"

#include "app/clock.h"
#include "app/config.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/text.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace contract_service {

namespace {

const QString ISO = QStringLiteral("yyyy-MM-dd");

struct Interval {
    QString key;
    int days = 0;    // a fixed step, or
    int months = 0;  // a step in calendar months
    int per_year = 0;
    int tolerance = 3;    // days either side of the expected date
    int grace = 5;        // days past the expected date before a payment counts as missing
    int ended_after = 3;  // missing payments in a row that end the series
    int minimum = 3;      // payments that make a series
};

// Month-based dates move with weekends and month ends: more room either side.
const std::vector<Interval> INTERVALS = {
    {QStringLiteral("woechentlich"), 7, 0, 52, 3, 5, 3, 3},
    {QStringLiteral("zweiwoechentlich"), 14, 0, 26, 3, 5, 3, 3},
    {QStringLiteral("monatlich"), 0, 1, 12, 5, 10, 3, 3},
    {QStringLiteral("zweimonatlich"), 0, 2, 6, 5, 10, 3, 3},
    {QStringLiteral("vierteljaehrlich"), 0, 3, 4, 5, 10, 3, 3},
    {QStringLiteral("halbjaehrlich"), 0, 6, 2, 5, 10, 3, 3},
    {QStringLiteral("jaehrlich"), 0, 12, 1, 5, 10, 1, 2},
};

struct Booking {
    qint64 id = 0;
    QDate date;
    qint64 cents = 0;
    QString party;
    std::optional<qint64> category;
};

QDate expected(const Interval& interval, const QDate& first, int k) {
    return interval.months ? first.addMonths(interval.months * k) : first.addDays(qint64(interval.days) * k);
}

qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool near(qint64 amount, qint64 reference, double share) {
    return std::llabs(amount - reference) <= std::llround(std::llabs(reference) * share);
}

// The party without case, blanks, trailing numbers and dates: "Netflix 12/2024" and "NETFLIX" are one.
QString normalized_party(const QString& party) {
    static const QRegularExpression dates(QStringLiteral("\\b\\d{1,4}[./-]\\d{1,2}([./-]\\d{2,4})?\\b"));
    static const QRegularExpression trailing(QStringLiteral("[\\s\\d.,/#:-]+$"));
    QString p = text::lower(text::trim(party));
    p.remove(dates);
    p.remove(trailing);
    return text::collapse_whitespace(p);
}

// The SEPA creditor id and mandate reference of a direct debit, when the texts carry them.
QString mandate_of(const QString& texts) {
    static const QRegularExpression creditor(QStringLiteral("CRED\\+\\s*([A-Z]{2}\\d{2}[A-Z0-9]{3}[A-Z0-9]{1,28})"));
    static const QRegularExpression mandate(QStringLiteral("MREF\\+\\s*([A-Za-z0-9+?/:().,'-]{1,35})"));
    const QRegularExpressionMatch c = creditor.match(texts);
    if (!c.hasMatch()) return QString();
    const QRegularExpressionMatch m = mandate.match(texts);
    return c.captured(1) + QLatin1Char('|') + (m.hasMatch() ? m.captured(1) : QString());
}

struct Chain {
    const Interval* interval = nullptr;
    std::vector<size_t> members;      // indexes into the group, in date order
    std::optional<size_t> change_at;  // the member where the price changed last
    qint64 change_from = 0;
    int gaps = 0;  // expected payments missing between members
    // More payments first, then fewer gaps: monthly steps over quarterly payments fit with gaps only.
    bool better_than(const Chain& other) const {
        if (members.size() != other.members.size()) return members.size() > other.members.size();
        return gaps < other.gaps;
    }
};

// The series that starts at `seed` with `interval`: each next payment near its
// expected date, its amount near the median of the three before it, a price
// change only when the payment after it confirms it.
Chain chain_from(const std::vector<Booking>& group, const std::vector<bool>& taken, size_t seed,
                 const Interval& interval) {
    Chain chain;
    chain.interval = &interval;
    chain.members.push_back(seed);
    const QDate first = group[seed].date;
    const QDate last_day = group.back().date;
    std::vector<qint64> amounts{group[seed].cents};
    int missed_in_row = 0;
    auto reference = [&] {
        const size_t n = std::min<size_t>(3, amounts.size());
        return median(std::vector<qint64>(amounts.end() - qint64(n), amounts.end()));
    };
    // The best unassigned booking near day `day` after the chain's last member.
    auto find_near = [&](const QDate& day, qint64 ref) -> std::optional<size_t> {
        std::optional<size_t> best;
        for (size_t i = chain.members.back() + 1; i < group.size(); ++i) {
            const qint64 off = group[i].date.daysTo(day);
            if (off > interval.tolerance) continue;
            if (-off > interval.tolerance) break;
            if (taken[i]) continue;
            if (!best || std::llabs(group[i].cents - ref) < std::llabs(group[*best].cents - ref)) best = i;
        }
        return best;
    };
    for (int k = 1;; ++k) {
        const QDate day = expected(interval, first, k);
        if (day.addDays(-interval.tolerance) > last_day) break;
        const qint64 ref = reference();
        const std::optional<size_t> found = find_near(day, ref);
        bool accepted = false;
        if (found) {
            const qint64 amount = group[*found].cents;
            if (near(amount, ref, 0.075)) {
                accepted = true;
                amounts.push_back(amount);
            } else if (missed_in_row > 0 && near(amount, ref * (missed_in_row + 1), 0.075)) {
                accepted = true;  // a catch-up of the missed payments; the price stays
            } else {
                // A new price, when the next payment confirms it.
                const QDate after = expected(interval, first, k + 1);
                for (size_t j = *found + 1; j < group.size(); ++j) {
                    const qint64 off = group[j].date.daysTo(after);
                    if (off > interval.tolerance) continue;
                    if (-off > interval.tolerance) break;
                    if (!taken[j] && near(group[j].cents, amount, 0.075)) {
                        accepted = true;
                        break;
                    }
                }
                if (accepted) {
                    chain.change_at = chain.members.size();
                    chain.change_from = ref;
                    amounts = {amount};
                }
            }
        }
        if (accepted) {
            chain.members.push_back(*found);
            chain.gaps += missed_in_row;
            missed_in_row = 0;
        } else if (++missed_in_row > 2) {
            break;
        }
    }
    // A small drift of the amount (about 1 %) confirmed by later payments is a price change too.
    if (!chain.change_at) {
        for (size_t m = 3; m + 1 < chain.members.size(); ++m) {
            std::vector<qint64> before;
            for (size_t b = m - 3; b < m; ++b) before.push_back(group[chain.members[b]].cents);
            const qint64 ref = median(before);
            const qint64 amount = group[chain.members[m]].cents;
            if (!near(amount, ref, 0.01) && near(group[chain.members[m + 1]].cents, amount, 0.005)) {
                chain.change_at = m;
                chain.change_from = ref;
            }
        }
    }
    return chain;
}

Contract contract_of(const std::vector<Booking>& group, const Chain& chain, const QDate& today) {
    const Interval& interval = *chain.interval;
    Contract c;
    QHash<QString, int> names;
    QHash<qint64, int> categories;
    for (size_t m : chain.members) {
        const Booking& b = group[m];
        c.booking_ids.push_back(b.id);
        ++names[text::trim(b.party)];
        if (b.category) ++categories[*b.category];
    }
    int best = 0;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // Equally often: the fullest spelling.
        const bool fuller = it.key().size() > c.name.size() || (it.key().size() == c.name.size() && it.key() < c.name);
        if (it.value() > best || (it.value() == best && fuller)) {
            best = it.value();
            c.name = it.key();
        }
    }
    best = 0;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            c.category_id = it.key();
        }
    }
    const Booking& first = group[chain.members.front()];
    const Booking& last = group[chain.members.back()];
    c.interval = interval.key;
    c.amount = last.cents;
    c.yearly = last.cents * interval.per_year;
    c.first_date = first.date.toString(ISO);
    c.last_date = last.date.toString(ISO);
    // The periods after the last payment whose day has passed by more than the grace.
    // The period of the last payment (the latest whose window has opened by its day), then the next.
    int k = 0;
    while (expected(interval, first.date, k + 1).addDays(-interval.tolerance) <= last.date) ++k;
    ++k;
    QDate next = expected(interval, first.date, k);
    while (next.addDays(interval.grace) < today) {
        ++c.missed;
        next = expected(interval, first.date, ++k);
    }
    if (chain.change_at) {
        const Booking& changed = group[chain.members[*chain.change_at]];
        PriceChange p;
        p.date = changed.date.toString(ISO);
        p.old_cents = chain.change_from;
        p.new_cents = changed.cents;
        const double share = (double(std::llabs(p.new_cents)) / double(std::llabs(p.old_cents)) - 1.0) * 100.0;
        p.text =
            QStringLiteral("%1 am %2: %3 → %4 (%5%6)")
                .arg(std::llabs(p.new_cents) > std::llabs(p.old_cents) ? QStringLiteral("Preiserhöhung")
                                                                       : QStringLiteral("Preissenkung"),
                     formatting::format_date_display(p.date), formatting::format_euro_cents(std::llabs(p.old_cents)),
                     formatting::format_euro_cents(std::llabs(p.new_cents)),
                     share > 0 ? QStringLiteral("+") : QString(), formatting::format_percent(share, 1));
        c.price_change = p;
    }
    if (c.missed >= interval.ended_after) {
        c.status = QStringLiteral("beendet");
    } else {
        c.next_date = expected(interval, first.date, k - c.missed).toString(ISO);
        if (c.missed > 0)
            c.status = QStringLiteral("zahlung_fehlt");
        else if (c.price_change && QDate::fromString(c.price_change->date, ISO).daysTo(today) <= 90)
            c.status = QStringLiteral("preis_geaendert");
        else
            c.status = QStringLiteral("aktiv");
    }
    return c;
}

// Every series of one group (the bookings of one party and sign, in date order).
void series_of(const std::vector<Booking>& group, const QDate& today, std::vector<Contract>& out) {
    if (group.size() < 2) return;
    std::vector<bool> taken(group.size(), false);
    for (size_t seed = 0; seed < group.size(); ++seed) {
        if (taken[seed]) continue;
        std::optional<Chain> best;
        for (const Interval& interval : INTERVALS) {
            Chain chain = chain_from(group, taken, seed, interval);
            if (int(chain.members.size()) < interval.minimum) continue;
            if (!best || chain.better_than(*best)) best = std::move(chain);
        }
        if (!best) continue;
        // Among many other payments to the same party (a supermarket) a few
        // evenly spaced ones are chance, not a contract.
        const size_t span = best->members.back() - best->members.front() + 1;
        if (span - best->members.size() > 2 * best->members.size()) continue;
        for (size_t m : best->members) taken[m] = true;
        out.push_back(contract_of(group, *best, today));
    }
}

}  // namespace

QString interval_label(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("woechentlich"), QStringLiteral("wöchentlich")},
        {QStringLiteral("zweiwoechentlich"), QStringLiteral("alle zwei Wochen")},
        {QStringLiteral("monatlich"), QStringLiteral("monatlich")},
        {QStringLiteral("zweimonatlich"), QStringLiteral("alle zwei Monate")},
        {QStringLiteral("vierteljaehrlich"), QStringLiteral("vierteljährlich")},
        {QStringLiteral("halbjaehrlich"), QStringLiteral("halbjährlich")},
        {QStringLiteral("jaehrlich"), QStringLiteral("jährlich")}};
    return labels.value(key, key);
}

QString status_label(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("aktiv"), QStringLiteral("aktiv")},
        {QStringLiteral("preis_geaendert"), QStringLiteral("Preis geändert")},
        {QStringLiteral("zahlung_fehlt"), QStringLiteral("Zahlung fehlt")},
        {QStringLiteral("beendet"), QStringLiteral("beendet")}};
    return labels.value(key, key);
}

std::vector<Contract> detect(std::optional<qint64> account_id, std::optional<QString> today_text) {
    const QDate today = today_text ? QDate::fromString(*today_text, ISO) : appclock::today();
    // Reads only: no write lock.
    database::Connection conn(config::get_db_path(), false);
    QHash<qint64, QString> account_names;
    for (const database::Row& row : conn.fetch_all(QStringLiteral("SELECT id, name FROM accounts"))) {
        account_names.insert(row.at(0).toLongLong(), row.at(1).toString());
    }
    // Groups by account, sign and mandate (or party), each in date order.
    std::map<std::tuple<qint64, bool, QString>, std::vector<Booking>> groups;
    database::Statement st = conn.prepare(QStringLiteral(
        "SELECT id, account_id, COALESCE(booking_date, value_date), CAST(ROUND(amount * 100) AS INTEGER), "
        "COALESCE(party_name, ''), COALESCE(purpose, '') || ' ' || COALESCE(booking_text, ''), category_id "
        "FROM transactions WHERE account_id IS NOT NULL AND (?1 IS NULL OR account_id = ?1) AND amount != 0 "
        "AND COALESCE(booking_date, value_date) IS NOT NULL AND transfer_id IS NULL "
        "ORDER BY COALESCE(booking_date, value_date), id"));
    st.bind({account_id ? QVariant(qlonglong(*account_id)) : QVariant()});
    while (st.step()) {
        Booking b;
        b.id = st.column(0).toLongLong();
        b.date = QDate::fromString(st.column(2).toString(), ISO);
        if (!b.date.isValid()) continue;
        b.cents = st.column(3).toLongLong();
        b.party = st.column(4).toString();
        if (!st.column(6).isNull()) b.category = st.column(6).toLongLong();
        QString key = mandate_of(st.column(5).toString());
        if (key.isEmpty()) key = QStringLiteral("party:") + normalized_party(b.party);
        if (key == QLatin1String("party:")) continue;  // nothing to tell one payer from another
        groups[{st.column(1).toLongLong(), b.cents > 0, key}].push_back(std::move(b));
    }
    std::vector<Contract> contracts;
    for (auto& [key, group] : groups) {
        const size_t before = contracts.size();
        series_of(group, today, contracts);
        for (size_t i = before; i < contracts.size(); ++i) {
            contracts[i].account_id = std::get<0>(key);
            contracts[i].account_name = account_names.value(std::get<0>(key));
        }
    }
    std::stable_sort(contracts.begin(), contracts.end(), [](const Contract& a, const Contract& b) {
        if (a.account_id != b.account_id) return a.account_id < b.account_id;
        return a.first_date < b.first_date;
    });
    return contracts;
}

qint64 yearly_cost_of_running(const std::vector<Contract>& contracts) {
    qint64 sum = 0;
    for (const Contract& c : contracts) {
        if (c.amount < 0 && c.status != QLatin1String("beendet")) sum += -c.yearly;
    }
    return sum;
}

}  // namespace contract_service
