#include "app/reporting/period_buckets.h"

#include "app/database.h"
#include "app/formatting.h"
#include "app/text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace reporting {
namespace {

bool is_given(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// YYYYMMDD for a plain ISO date (the same order as its text), else -1.
int numeric_date(const QString& date) {
    if (date.size() != 10 || date.at(4) != QLatin1Char('-') || date.at(7) != QLatin1Char('-')) return -1;
    int value = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = date.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A date as the period filter compares it: SQLite's BINARY order of the text, which
// is code point order; plain ISO dates compare as numbers.
struct DateKey {
    bool present = false;  // false: NULL, outside every bounded period
    int numeric = -1;
    QString text;
};

DateKey date_key(const std::optional<QString>& date) {
    DateKey key;
    if (!date) return key;
    key.present = true;
    key.numeric = numeric_date(*date);
    key.text = *date;
    return key;
}

int compare_dates(const DateKey& a, const DateKey& b) {
    if (a.numeric >= 0 && b.numeric >= 0) return a.numeric < b.numeric ? -1 : (a.numeric > b.numeric ? 1 : 0);
    return text::compare_code_points(a.text, b.text);
}

struct Bound {
    bool given = false;
    DateKey key;
};

Bound bound_of(const std::optional<QString>& value) {
    Bound bound;
    if (!is_given(value)) return bound;
    bound.given = true;
    bound.key = date_key(value);
    return bound;
}

// The widest range: a bound only where every period has one.
std::pair<std::optional<QString>, std::optional<QString>> covering_range(const std::vector<SummaryPeriod>& periods) {
    std::optional<QString> from;
    std::optional<QString> to;
    bool open_start = false;
    bool open_end = false;
    for (const SummaryPeriod& period : periods) {
        if (!is_given(period.date_from)) {
            open_start = true;
        } else if (!from || text::compare_code_points(*period.date_from, *from) < 0) {
            from = period.date_from;
        }
        if (!is_given(period.date_to)) {
            open_end = true;
        } else if (!to || text::compare_code_points(*period.date_to, *to) > 0) {
            to = period.date_to;
        }
    }
    if (open_start) from.reset();
    if (open_end) to.reset();
    return {from, to};
}

// For the value basis the entries come in list order, which is the value date (booking
// day where it is null) descending with undated bookings last: every period is one
// run of bookings. One aggregate query over the same bookings counts, per bound, the
// bookings that come before it; `bookings` and `dated` are the counts of all and of
// dated ones.
struct BoundaryCounts {
    qint64 bookings = 0;
    qint64 dated = 0;
    std::vector<qint64> after;       // per period: bookings later than its end
    std::vector<qint64> not_before;  // per period: bookings on or after its start
};

BoundaryCounts value_boundaries(const std::vector<SummaryPeriod>& periods, const std::optional<QString>& from,
                                const std::optional<QString>& to, std::optional<qint64> account_id) {
    static const QString VALUE_DATE = _date_column_expr(QStringLiteral("value"));
    // ?1 to ?3: the bookings' filter (NULL lets every booking through); then two bounds per period.
    QString query = QStringLiteral("SELECT COUNT(*), COUNT(") + VALUE_DATE + QStringLiteral(")");
    database::Params params{from ? QVariant(*from) : QVariant(), to ? QVariant(*to) : QVariant(),
                            account_id && *account_id != 0 ? QVariant(*account_id) : QVariant()};
    for (const SummaryPeriod& period : periods) {
        const int next = int(params.size()) + 1;
        query += QStringLiteral(", SUM(") + VALUE_DATE + QStringLiteral(" > ?%1)").arg(QString::number(next)) +
                 QStringLiteral(", SUM(") + VALUE_DATE + QStringLiteral(" >= ?%1)").arg(QString::number(next + 1));
        params << (is_given(period.date_to) ? QVariant(*period.date_to) : QVariant())
               << (is_given(period.date_from) ? QVariant(*period.date_from) : QVariant());
    }
    query += QStringLiteral(" FROM transactions t WHERE (?1 IS NULL OR ") + VALUE_DATE +
             QStringLiteral(" >= ?1) AND (?2 IS NULL OR ") + VALUE_DATE +
             QStringLiteral(" <= ?2) AND (?3 IS NULL OR t.account_id = ?3)");

    BoundaryCounts counts;
    const auto row = database::fetch_one(query, params);
    if (!row) return counts;
    counts.bookings = row->at(0).toLongLong();
    counts.dated = row->at(1).toLongLong();
    for (size_t i = 0; i < periods.size(); ++i) {
        counts.after.push_back(row->at(qsizetype(2 + 2 * i)).toLongLong());  // NULL (no rows) reads as 0
        counts.not_before.push_back(row->at(qsizetype(3 + 2 * i)).toLongLong());
    }
    return counts;
}

// One entry, reduced to what the summaries need.
struct Item {
    qint64 booking_id = 0;
    double amount = 0.0;
    size_t slot = 0;  // the entry's category, see Slot
    DateKey date;
};

// A category (or "no category") as the entries name it; its roll-up name per level is
// taken from its first entry, as category_summary does.
struct Slot {
    std::optional<QString> level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString category_path;
    QString kind;
};

struct Group {
    QString name;
    QString kind;
    double total = 0.0;
    int booking_count = 0;
    qint64 last_booking = 0;
    bool has_booking = false;
};

// The groups of one period, created in order of first appearance like category_summary's.
struct Bucket {
    Bound from;
    Bound to;
    int level = 3;
    size_t begin = 0;  // the run of entries that can fall into the period
    size_t end = 0;
    bool check_dates = true;  // false: every entry of the run belongs to the period
    std::vector<Group> groups;
    std::vector<int> group_of_slot;  // -1 until the slot's first entry in this period
    QHash<QString, size_t> index;    // name + '\x1f' + kind

    bool contains(const DateKey& date) const {
        if (from.given && (!date.present || compare_dates(date, from.key) < 0)) return false;
        if (to.given && (!date.present || compare_dates(date, to.key) > 0)) return false;
        return true;
    }
};

std::vector<CategorySummaryRow> finished_rows(const Bucket& bucket) {
    struct Sorted {
        CategorySummaryRow row;
        QString folded;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(bucket.groups.size());
    for (const Group& group : bucket.groups) {
        CategorySummaryRow row{group.name, group.kind, group.booking_count, formatting::round_cents(group.total)};
        sorted.push_back(Sorted{row, text::case_fold(group.name)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        const double abs_a = std::fabs(a.row.total_amount);
        const double abs_b = std::fabs(b.row.total_amount);
        if (abs_a != abs_b) return abs_a > abs_b;
        return text::compare_code_points(a.folded, b.folded) < 0;
    });
    std::vector<CategorySummaryRow> rows;
    rows.reserve(sorted.size());
    for (auto& item : sorted) rows.push_back(std::move(item.row));
    return rows;
}

bool same_period(const SummaryPeriod& a, const SummaryPeriod& b) {
    const auto bound = [](const std::optional<QString>& v) { return is_given(v) ? *v : QString(); };
    return bound(a.date_from) == bound(b.date_from) && bound(a.date_to) == bound(b.date_to) &&
           std::clamp(a.report_level, 1, 3) == std::clamp(b.report_level, 1, 3);
}

}  // namespace

std::vector<std::vector<CategorySummaryRow>> category_summaries(const std::vector<SummaryPeriod>& periods,
                                                                std::optional<qint64> account_id,
                                                                const QString& date_basis) {
    if (periods.empty()) return {};

    // Equal periods share one bucket.
    std::vector<size_t> bucket_of_period;
    std::vector<Bucket> buckets;
    std::vector<const SummaryPeriod*> bucket_periods;
    for (const SummaryPeriod& period : periods) {
        size_t found = bucket_periods.size();
        for (size_t b = 0; b < bucket_periods.size(); ++b) {
            if (same_period(*bucket_periods[b], period)) {
                found = b;
                break;
            }
        }
        if (found == bucket_periods.size()) {
            Bucket bucket;
            bucket.from = bound_of(period.date_from);
            bucket.to = bound_of(period.date_to);
            bucket.level = period.report_level;
            buckets.push_back(std::move(bucket));
            bucket_periods.push_back(&period);
        }
        bucket_of_period.push_back(found);
    }

    const auto [from, to] = covering_range(periods);
    const std::vector<ReportEntry> entries =
        _expanded_entries({.date_from = from, .date_to = to, .account_id = account_id, .date_basis = date_basis});
    const bool by_value = date_basis == QLatin1String("value");

    std::vector<Slot> category_slots;
    std::unordered_map<qint64, size_t> slot_of_category;
    std::optional<size_t> slot_without_category;
    std::vector<Item> items;
    items.reserve(entries.size());
    std::vector<size_t> booking_starts;  // index of each booking's first entry
    for (const ReportEntry& entry : entries) {
        Item item;
        item.booking_id = entry.transaction_id;
        item.amount = entry.amount;
        if (booking_starts.empty() || items.back().booking_id != item.booking_id) booking_starts.push_back(items.size());
        std::optional<size_t> slot;
        if (entry.category_id) {
            auto it = slot_of_category.find(*entry.category_id);
            if (it != slot_of_category.end()) slot = it->second;
        } else {
            slot = slot_without_category;
        }
        if (!slot) {
            slot = category_slots.size();
            category_slots.push_back(Slot{entry.level1_name, entry.level2_name, entry.level3_name,
                                          entry.category_path,
                                          entry.category_kind.isEmpty() ? QStringLiteral("neutral")
                                                                        : entry.category_kind});
            if (entry.category_id) slot_of_category.emplace(*entry.category_id, *slot);
            else slot_without_category = slot;
        }
        item.slot = *slot;
        if (!by_value) item.date = date_key(entry.booking_date);
        items.push_back(std::move(item));
    }
    booking_starts.push_back(items.size());

    for (size_t b = 0; b < buckets.size(); ++b) {
        Bucket& bucket = buckets[b];
        bucket.begin = 0;
        bucket.end = items.size();
    }
    if (by_value) {
        std::vector<SummaryPeriod> distinct;
        for (const SummaryPeriod* period : bucket_periods) distinct.push_back(*period);
        const BoundaryCounts counts = value_boundaries(distinct, from, to, account_id);
        const qint64 bookings = qint64(booking_starts.size()) - 1;
        if (counts.bookings != bookings) {
            // The bookings changed between the two reads: read each period on its own.
            std::vector<std::vector<CategorySummaryRow>> result;
            for (const SummaryPeriod& period : periods) {
                result.push_back(
                    category_summary(period.date_from, period.date_to, period.report_level, account_id, date_basis));
            }
            return result;
        }
        for (size_t b = 0; b < buckets.size(); ++b) {
            Bucket& bucket = buckets[b];
            const qint64 first = bucket.to.given ? counts.after[b] : 0;
            const qint64 last = bucket.from.given ? counts.not_before[b] : (bucket.to.given ? counts.dated : bookings);
            bucket.begin = booking_starts[size_t(std::clamp<qint64>(first, 0, bookings))];
            bucket.end = booking_starts[size_t(std::clamp<qint64>(std::max(first, last), 0, bookings))];
            bucket.check_dates = false;
        }
    }

    // Roll-up names per level and slot, computed once.
    std::vector<std::vector<QString>> names(3);
    for (int level = 1; level <= 3; ++level) {
        for (const Slot& slot : category_slots) {
            names[size_t(level - 1)].push_back(_rollup_name_from_levels(
                slot.level1_name, slot.level2_name, slot.level3_name, slot.category_path, level));
        }
    }

    // Each period adds its entries in list order, as its own scan would: the same sum
    // of the same doubles.
    for (Bucket& bucket : buckets) {
        bucket.group_of_slot.assign(category_slots.size(), -1);
        const std::vector<QString>& level_names = names[size_t(std::clamp(bucket.level, 1, 3) - 1)];
        for (size_t i = bucket.begin; i < bucket.end; ++i) {
            const Item& item = items[i];
            if (bucket.check_dates && !bucket.contains(item.date)) continue;
            int& pos = bucket.group_of_slot[item.slot];
            if (pos < 0) {
                const QString& name = level_names[item.slot];
                const QString& kind = category_slots[item.slot].kind;
                const QString key = name + QChar(0x1f) + kind;
                auto it = bucket.index.find(key);
                if (it != bucket.index.end()) {
                    pos = int(it.value());
                } else {
                    pos = int(bucket.groups.size());
                    bucket.index.insert(key, bucket.groups.size());
                    bucket.groups.push_back(Group{name, kind});
                }
            }
            Group& group = bucket.groups[size_t(pos)];
            group.total += item.amount;
            // The entries of one booking are adjacent: a new id is a new booking.
            if (!group.has_booking || group.last_booking != item.booking_id) {
                ++group.booking_count;
                group.last_booking = item.booking_id;
                group.has_booking = true;
            }
        }
    }

    std::vector<std::vector<CategorySummaryRow>> finished;
    finished.reserve(buckets.size());
    for (const Bucket& bucket : buckets) finished.push_back(finished_rows(bucket));
    std::vector<std::vector<CategorySummaryRow>> result;
    result.reserve(periods.size());
    for (size_t b : bucket_of_period) result.push_back(finished[b]);
    return result;
}

}  // namespace reporting
