#include "app/reporting/period_buckets.h"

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
int numeric_date(const QString& date) { return int(_numeric_date(date)); }

// A bound as the period filter compares it: SQLite's BINARY order of the text, which
// is code point order; plain ISO dates compare as numbers.
struct DateKey {
    int numeric = -1;
    QString text;
};

struct Bound {
    bool given = false;
    DateKey key;
};

Bound bound_of(const std::optional<QString>& value) {
    Bound bound;
    if (!is_given(value)) return bound;
    bound.given = true;
    bound.key = DateKey{numeric_date(*value), *value};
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

// One entry, reduced to what the summaries need.
struct Item {
    qint64 booking_id = 0;
    double amount = 0.0;
    quint32 slot = 0;  // the entry's category, see Slot
    int date = -1;     // YYYYMMDD; -1: no date; below -1: the text irregular[-date - 2]
};

// The filtered dates of the items as the filter compares them.
struct ItemDates {
    std::vector<QString> irregular;

    int encode(const ReportEntryView& entry) {
        if (entry.date_number >= 0) return entry.date_number;
        if (!entry.date_text) return -1;
        irregular.push_back(*entry.date_text);
        return -int(irregular.size()) - 1;
    }

    // Negative, zero or positive as the item's date (present) is before, on or after `bound`.
    int compare(int date, const DateKey& bound) const {
        if (date >= 0 && bound.numeric >= 0) return date < bound.numeric ? -1 : (date > bound.numeric ? 1 : 0);
        const QString text = date >= 0 ? QStringLiteral("%1-%2-%3")
                                             .arg(date / 10000, 4, 10, QLatin1Char('0'))
                                             .arg(date / 100 % 100, 2, 10, QLatin1Char('0'))
                                             .arg(date % 100, 2, 10, QLatin1Char('0'))
                                       : irregular[size_t(-date - 2)];
        return text::compare_code_points(text, bound.text);
    }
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

    bool contains(int date, const ItemDates& dates) const {
        if (from.given && (date == -1 || dates.compare(date, from.key) < 0)) return false;
        if (to.given && (date == -1 || dates.compare(date, to.key) > 0)) return false;
        return true;
    }
};

std::vector<CategorySummaryRow> finished_rows(const Bucket& bucket) {
    std::vector<CategorySummaryRow> rows;
    rows.reserve(bucket.groups.size());
    for (const Group& group : bucket.groups) {
        rows.push_back({group.name, group.kind, group.booking_count, formatting::round_cents(group.total)});
    }
    return _ordered_summary_rows(std::move(rows));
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
    const bool by_value = date_basis == QLatin1String("value");

    std::vector<Slot> category_slots;
    std::unordered_map<qint64, quint32> slot_of_category;
    std::optional<quint32> slot_without_category;
    std::vector<Item> items;
    ItemDates dates;
    const BookingFilter filter{.date_from = from, .date_to = to, .account_id = account_id, .date_basis = date_basis};
    visit_report_entries(filter, [&](const ReportEntryView& entry) {
        std::optional<quint32> slot;
        if (entry.category_id) {
            auto it = slot_of_category.find(*entry.category_id);
            if (it != slot_of_category.end()) slot = it->second;
        } else {
            slot = slot_without_category;
        }
        if (!slot) {
            slot = quint32(category_slots.size());
            const auto& kind = *entry.category_kind;
            category_slots.push_back(Slot{*entry.level1_name, *entry.level2_name, *entry.level3_name,
                                          *entry.category_path,
                                          kind && !kind->isEmpty() ? *kind : QStringLiteral("neutral")});
            if (entry.category_id)
                slot_of_category.emplace(*entry.category_id, *slot);
            else
                slot_without_category = slot;
        }
        items.push_back(Item{entry.transaction_id, entry.amount, *slot, dates.encode(entry)});
    });

    // On the value basis the list order is the filtered date descending, undated bookings
    // last: each period is one run of entries, found by binary search.
    const auto run_end = [&](auto&& in_front) {
        return size_t(std::partition_point(items.begin(), items.end(), in_front) - items.begin());
    };
    for (Bucket& bucket : buckets) {
        bucket.begin = 0;
        bucket.end = items.size();
        if (!by_value) continue;
        if (bucket.to.given) {
            bucket.begin = run_end(
                [&](const Item& item) { return item.date != -1 && dates.compare(item.date, bucket.to.key) > 0; });
        }
        if (bucket.from.given) {
            bucket.end = run_end(
                [&](const Item& item) { return item.date != -1 && dates.compare(item.date, bucket.from.key) >= 0; });
        } else if (bucket.to.given) {
            bucket.end = run_end([](const Item& item) { return item.date != -1; });
        }
        bucket.end = std::max(bucket.begin, bucket.end);
        bucket.check_dates = false;
    }

    // Roll-up names per level and slot, computed once.
    std::vector<std::vector<QString>> names(3);
    for (int level = 1; level <= 3; ++level) {
        for (const Slot& slot : category_slots) {
            names[size_t(level - 1)].push_back(_rollup_name_from_levels(slot.level1_name, slot.level2_name,
                                                                        slot.level3_name, slot.category_path, level));
        }
    }

    // Each period adds its entries in list order, as its own scan would: the same sum
    // of the same doubles.
    for (Bucket& bucket : buckets) {
        bucket.group_of_slot.assign(category_slots.size(), -1);
        const std::vector<QString>& level_names = names[size_t(std::clamp(bucket.level, 1, 3) - 1)];
        for (size_t i = bucket.begin; i < bucket.end; ++i) {
            const Item& item = items[i];
            if (bucket.check_dates && !bucket.contains(item.date, dates)) continue;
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
