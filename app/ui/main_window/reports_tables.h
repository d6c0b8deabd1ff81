#pragma once
// Column sets and cell colours of the Reports tab's comparison, budget and history tables.
#include "app/reporting/budget_evaluation.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

inline const QColor POSITIVE_DEVIATION_COLOR{QStringLiteral("#FAD4D4")};  // budget table
inline const QColor EXCEEDED_CATEGORY_COLOR{QStringLiteral("#FFF3F3")};   // budget table, category cell
inline const QColor POSITIVE_DIFFERENCE_COLOR{QStringLiteral("#FEF2F2")}; // comparison and history
inline const QColor NEGATIVE_VALUE_COLOR{QStringLiteral("#ECFDF5")};      // all three tables

inline constexpr int COMPARISON_ROW_LIMIT = 18;

// One column of the budget table in a view.
struct BudgetColumn {
    QString header;
    std::function<double(const reporting::BudgetSummaryRow&)> value;  // empty for the category column
    bool deviation = false;
};
// The columns and the information label of a budget view ("combined" for unknown views).
struct BudgetView {
    std::vector<BudgetColumn> columns;
    QString label;
};
BudgetView budget_view_for(const QString& view, const reporting::BudgetSummaryRow& first_row);

// Exceeded when any of the month, quarter and year deltas is above 0.009, whatever view is shown.
bool budget_row_exceeded(const reporting::BudgetSummaryRow& row);
