/*
 * Picks the two date ranges of a comparison and joins their category summaries into one sorted
 * list of current, compare and delta amounts. compare_periods runs the whole path:
 * _compared_periods turns the date texts and the mode into four dates, category_summaries sums
 * both ranges in one call, and _comparison_from_summaries merges the results. report_figures calls
 * the first and last step itself, with its own read in between. No state is kept between calls.
 */
#include "app/reporting/period_comparison.h"

#include "app/formatting.h"
#include "app/reporting/period_buckets.h"
#include "app/text.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace reporting {
namespace {

// An empty or impossible date such as 2023-02-30 ends in the exception, so the date arithmetic of
// _compared_periods starts from valid dates. The message quotes the text untrimmed.
QDate required_date(const QString& value) {
    const QDate date = QDate::fromString(text::trim(value), Qt::ISODate);
    if (!date.isValid()) {
        throw std::invalid_argument(QStringLiteral("not an ISO date: %1").arg(value).toStdString());
    }
    return date;
}

bool is_leap_day(const QDate& date) { return date.month() == 2 && date.day() == 29; }

// The separator keeps the parts apart: without it "AB" with "C" and "A" with "BC" would share a
// key.
QString key_of(const QString& name, const QString& kind) { return name + QChar(0x1f) + kind; }

}  // namespace

// Both ranges include their ends, and the compared one ends before the chosen one begins. For
// 2023-01-01 to 2024-06-30 with previous_year the ends move to 2022-01-01 and 2023-06-30, and the
// latter is cut back to 2022-12-31.
ComparedPeriods _compared_periods(const QString& date_from, const QString& date_to, const QString& mode) {
    ComparedPeriods periods;
    QDate start = required_date(date_from);
    QDate end = required_date(date_to);
    // Reversed bounds are swapped rather than refused; the steps below count on start not lying
    // after end.
    if (end < start) std::swap(start, end);

    const bool previous_year = mode == QLatin1String("previous_year");
    QDate compare_start;
    QDate compare_end;
    if (previous_year) {
        if (is_leap_day(start) || is_leap_day(end)) {
            // 29 February has no counterpart a year earlier: both ends move back by 365 days.
            compare_start = start.addDays(-365);
            compare_end = end.addDays(-365);
        } else {
            compare_start = QDate(start.year() - 1, start.month(), start.day());
            compare_end = QDate(end.year() - 1, end.month(), end.day());
        }
        // A period of a year or more would reach into itself: the year before ends
        // the day before the chosen period begins.
        if (compare_end >= start) compare_end = start.addDays(-1);
    } else {
        compare_end = start.addDays(-1);
        // A whole calendar month, quarter or year is compared with the whole one before,
        // whatever the number of days; any other period with as many days right before it.
        switch (formatting::whole_calendar_unit(start, end)) {
        case formatting::CalendarUnit::Month:
            // Only the start moves by calendar months: March 2024 is compared with 2024-02-01 to
            // 2024-02-29, 29 days against 31.
            compare_start = start.addMonths(-1);
            break;
        case formatting::CalendarUnit::Quarter:
            compare_start = start.addMonths(-3);
            break;
        case formatting::CalendarUnit::Year:
            compare_start = start.addYears(-1);
            break;
        case formatting::CalendarUnit::None:
            // daysTo counts steps, not days, so both ranges come out equally long: 2024-03-10 to
            // 2024-03-16 is 6 steps, which gives 2024-03-03 to 2024-03-09, seven days each.
            compare_start = compare_end.addDays(-start.daysTo(end));
            break;
        }
    }
    periods.previous_year = previous_year;
    periods.start = start;
    periods.end = end;
    periods.compare_start = compare_start;
    periods.compare_end = compare_end;
    return periods;
}

PeriodComparison compare_periods(const QString& date_from, const QString& date_to, int report_level,
                                 const QString& mode, std::optional<qint64> account_id, const QString& date_basis) {
    const ComparedPeriods periods = _compared_periods(date_from, date_to, mode);
    // The order of the two periods decides the result: index 0 is the current summary, index 1 the
    // compared one.
    const auto summaries = category_summaries(
        {{periods.start.toString(Qt::ISODate), periods.end.toString(Qt::ISODate), report_level},
         {periods.compare_start.toString(Qt::ISODate), periods.compare_end.toString(Qt::ISODate), report_level}},
        account_id, date_basis);
    return _comparison_from_summaries(periods, mode, summaries[0], summaries[1]);
}

PeriodComparison _comparison_from_summaries(const ComparedPeriods& periods, const QString& mode,
                                            const std::vector<CategorySummaryRow>& current,
                                            const std::vector<CategorySummaryRow>& compare) {
    const bool previous_year = periods.previous_year;
    const QDate& start = periods.start;
    const QDate& end = periods.end;
    const QDate& compare_start = periods.compare_start;
    const QDate& compare_end = periods.compare_end;

    // A category found in one range only keeps 0.0 on the other side: 80 in the compared range
    // alone gives a delta of -80.
    struct Pair {
        QString name;
        QString kind;
        double current = 0.0;
        double compare = 0.0;
    };
    std::vector<Pair> pairs;
    QHash<QString, size_t> index;
    auto add = [&](const CategorySummaryRow& row, bool is_current) {
        // Replaced before the key is built, so that rows of one name with an empty kind and with
        // "neutral" fall together.
        const QString kind = row.category_kind.isEmpty() ? QStringLiteral("neutral") : row.category_kind;
        const QString key = key_of(row.category_name, kind);
        auto it = index.find(key);
        size_t pos;
        if (it == index.end()) {
            pos = pairs.size();
            index.insert(key, pos);
            pairs.push_back(Pair{row.category_name, kind});
        } else {
            pos = it.value();
        }
        (is_current ? pairs[pos].current : pairs[pos].compare) += row.total_amount;
    };
    for (const auto& row : current) add(row, true);
    for (const auto& row : compare) add(row, false);

    PeriodComparison result;
    result.mode = mode;
    result.mode_label = previous_year ? QStringLiteral("Vorjahreszeitraum") : QStringLiteral("Vorperiode");
    result.current_label =
        formatting::format_date_display(start) + QStringLiteral(" bis ") + formatting::format_date_display(end);
    result.compare_label = formatting::format_date_display(compare_start) + QStringLiteral(" bis ") +
                           formatting::format_date_display(compare_end);

    std::vector<std::pair<PeriodComparisonRow, QString>> rows;
    rows.reserve(pairs.size());
    for (const auto& pair : pairs) {
        PeriodComparisonRow row;
        row.category_name = pair.name;
        row.category_kind = pair.kind;
        row.current_amount = formatting::round_cents(pair.current);
        row.compare_amount = formatting::round_cents(pair.compare);
        // Subtracting can leave binary noise (0.3 - 0.1 gives 0.19999999999999998); rounding
        // afterwards lets equal deltas compare as equal in the sort below.
        row.delta_amount = formatting::round_cents(pair.current - pair.compare);
        rows.emplace_back(row, text::case_fold(pair.name));
    }
    // The largest change comes first whatever its sign, so -80 precedes 50. Ties go by folded
    // name, and rows still equal keep the merge order, those of the current period first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const double abs_a = std::fabs(a.first.delta_amount);
        const double abs_b = std::fabs(b.first.delta_amount);
        if (abs_a != abs_b) return abs_a > abs_b;
        return text::compare_code_points(a.second, b.second) < 0;
    });
    for (auto& item : rows) result.rows.push_back(std::move(item.first));
    return result;
}

}  // namespace reporting
