#pragma once
// Every figure of one Reports refresh (category summary, period comparison, budget
// status, budget history) from a single read of the bookings: the periods all of them
// need are collected first, then summed in one pass (see period_buckets.h). Each part
// equals what its own function (category_summary, compare_periods, budget_summary,
// budget_history_summary) gives for the same filters.
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/period_comparison.h"
#include "app/reporting/transaction_rows.h"

#include <QString>

#include <optional>
#include <vector>

namespace reporting {

struct ReportRequest {
    bool with_summary = true;  // false: `summary` stays empty and its period is not read
    std::optional<QString> date_from;
    std::optional<QString> date_to;
    int report_level = 3;
    std::optional<qint64> account_id;
    QString date_basis = QStringLiteral("booking");
    // "none" (or any bounds missing): no comparison; else a compare_periods mode.
    QString compare_mode = QStringLiteral("none");
    bool with_budgets = true;
    // "none": no history; else a budget_history_summary mode with history_periods.
    QString history_mode = QStringLiteral("none");
    std::optional<int> history_periods;
};

// The periods the Reports tab shows for a history mode: 4 quarters, else 6 months; none for "none".
inline std::optional<int> shown_history_periods(const QString& history_mode) {
    if (history_mode == QLatin1String("none")) return std::nullopt;
    return history_mode == QLatin1String("quarters") ? 4 : 6;
}

struct ReportFigures {
    std::vector<CategorySummaryRow> summary;
    std::optional<PeriodComparison> comparison;  // absent when not asked for
    std::vector<BudgetSummaryRow> budgets;       // empty without budgets or when not asked for
    std::optional<BudgetHistory> history;        // absent when not asked for
};

// Throws std::invalid_argument for comparison bounds that are not ISO dates, as compare_periods does.
ReportFigures report_figures(const ReportRequest& request);

}  // namespace reporting
