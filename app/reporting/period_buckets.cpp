#include "app/reporting/period_buckets.h"

#include "app/formatting.h"
#include "app/text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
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

// Negative, zero or positive as an entry's date (present) is before, on or after `bound`.
int compare_date(const ReportEntryView& entry, const DateKey& bound) {
    const int date = entry.date_number;
    if (date >= 0 && bound.numeric >= 0) return date < bound.numeric ? -1 : (date > bound.numeric ? 1 : 0);
    const QString text = date >= 0 ? QStringLiteral("%1-%2-%3")
                                         .arg(date / 10000, 4, 10, QLatin1Char('0'))
                                         .arg(date / 100 % 100, 2, 10, QLatin1Char('0'))
                                         .arg(date % 100, 2, 10, QLatin1Char('0'))
                                   : *entry.date_text;
    return text::compare_code_points(text, bound.text);
}

bool has_date(const ReportEntryView& entry) { return entry.date_number >= 0 || entry.date_text; }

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
    GrossParts gross{};
};

// The groups of one period, created in order of first appearance like category_summary's.
struct Bucket {
    Bound from;
    Bound to;
    int level = 3;
    std::vector<Group> groups;
    std::vector<int> group_of_slot;  // -1 until the slot's first entry in this period
    QHash<QString, size_t> index;    // name + '\x1f' + kind

    // Both given bounds plain ISO dates: a plain date compares as a number in [low, high].
    bool numeric_bounds = false;
    int low = 0;
    int high = 0;

    void prepare() {
        numeric_bounds = (!from.given || from.key.numeric >= 0) && (!to.given || to.key.numeric >= 0);
        low = from.given ? from.key.numeric : std::numeric_limits<int>::min();
        high = to.given ? to.key.numeric : std::numeric_limits<int>::max();
    }

    bool contains(const ReportEntryView& entry) const {
        if (!from.given && !to.given) return true;
        if (numeric_bounds && entry.date_number >= 0) return low <= entry.date_number && entry.date_number <= high;
        if (!has_date(entry)) return false;
        if (from.given && compare_date(entry, from.key) < 0) return false;
        if (to.given && compare_date(entry, to.key) > 0) return false;
        return true;
    }
};

std::vector<CategorySummaryRow> finished_rows(const Bucket& bucket) {
    std::vector<CategorySummaryRow> rows;
    rows.reserve(bucket.groups.size());
    for (const Group& group : bucket.groups) {
        rows.push_back(group.gross.row(group.name, group.kind, group.booking_count, group.total));
    }
    return _ordered_summary_rows(std::move(rows));
}

bool same_period(const SummaryPeriod& a, const SummaryPeriod& b) {
    const auto bound = [](const std::optional<QString>& v) { return is_given(v) ? *v : QString(); };
    return bound(a.date_from) == bound(b.date_from) && bound(a.date_to) == bound(b.date_to) &&
           std::clamp(a.report_level, 1, 3) == std::clamp(b.report_level, 1, 3);
}

// The summaries of several periods, summed while the entries are visited: each period
// adds its entries in list order, as its own scan would (the same sum of the same
// doubles), without keeping the entries.
class PeriodSums {
public:
    explicit PeriodSums(const std::vector<SummaryPeriod>& periods) {
        // Equal periods share one bucket.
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
                bucket.level = std::clamp(period.report_level, 1, 3);
                bucket.prepare();
                buckets_.push_back(std::move(bucket));
                bucket_periods.push_back(&period);
            }
            bucket_of_period_.push_back(found);
        }
    }

    void add(const ReportEntryView& entry) {
        const quint32 slot = slot_of(entry);
        for (Bucket& bucket : buckets_) {
            if (!bucket.contains(entry)) continue;
            int& pos = bucket.group_of_slot[slot];
            if (pos < 0) {
                const QString& name = names_[size_t(bucket.level - 1)][slot];
                const QString& kind = slots_[slot].kind;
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
            group.total += entry.amount;
            // The entries of one booking are adjacent: a new id is a new booking.
            if (!group.has_booking || group.last_booking != entry.transaction_id) {
                ++group.booking_count;
                group.last_booking = entry.transaction_id;
                group.has_booking = true;
            }
            group.gross.add(entry.transaction_id, entry.amount);
        }
    }

    std::vector<std::vector<CategorySummaryRow>> finished() const {
        std::vector<std::vector<CategorySummaryRow>> per_bucket;
        per_bucket.reserve(buckets_.size());
        for (const Bucket& bucket : buckets_) per_bucket.push_back(finished_rows(bucket));
        std::vector<std::vector<CategorySummaryRow>> result;
        result.reserve(bucket_of_period_.size());
        for (size_t b : bucket_of_period_) result.push_back(per_bucket[b]);
        return result;
    }

private:
    // The entry's category slot; a new one takes its roll-up names (per level) from this
    // first entry, as category_summary does.
    quint32 slot_of(const ReportEntryView& entry) {
        if (entry.category_id) {
            auto it = slot_of_category_.find(*entry.category_id);
            if (it != slot_of_category_.end()) return it->second;
        } else if (slot_without_category_) {
            return *slot_without_category_;
        }
        const auto slot = quint32(slots_.size());
        const auto& kind = *entry.category_kind;
        slots_.push_back(Slot{*entry.level1_name, *entry.level2_name, *entry.level3_name, *entry.category_path,
                              kind && !kind->isEmpty() ? *kind : QStringLiteral("neutral")});
        for (int level = 1; level <= 3; ++level) {
            names_[size_t(level - 1)].push_back(_rollup_name_from_levels(
                *entry.level1_name, *entry.level2_name, *entry.level3_name, *entry.category_path, level));
        }
        for (Bucket& bucket : buckets_) bucket.group_of_slot.push_back(-1);
        if (entry.category_id)
            slot_of_category_.emplace(*entry.category_id, slot);
        else
            slot_without_category_ = slot;
        return slot;
    }

    std::vector<size_t> bucket_of_period_;
    std::vector<Bucket> buckets_;
    std::vector<Slot> slots_;
    std::vector<QString> names_[3];  // roll-up name per level and slot
    std::unordered_map<qint64, quint32> slot_of_category_;
    std::optional<quint32> slot_without_category_;
};

}  // namespace

std::vector<std::vector<CategorySummaryRow>> category_summaries(const std::vector<SummaryPeriod>& periods,
                                                                std::optional<qint64> account_id,
                                                                const QString& date_basis) {
    if (periods.empty()) return {};
    const auto [from, to] = covering_range(periods);
    const BookingFilter filter{
        .date_from = from, .date_to = to, .account_id = account_id, .date_basis = date_basis, .evaluated_only = true};
    return category_summaries_of_read(filter, [&periods] { return periods; });
}

std::vector<std::vector<CategorySummaryRow>> category_summaries_of_read(
    const BookingFilter& filter, const std::function<std::vector<SummaryPeriod>()>& periods) {
    std::optional<PeriodSums> sums;
    visit_report_entries(filter, [&](const ReportEntryView& entry) {
        if (!sums) sums.emplace(periods());
        sums->add(entry);
    });
    if (!sums) sums.emplace(periods());
    return sums->finished();
}

}  // namespace reporting
