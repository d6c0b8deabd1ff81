#pragma once
// Column sets and cell colours of the Reports tab's comparison, budget and history tables.
#include "app/reporting/budget_evaluation.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Colours by meaning: red for more spending or less income, green for less
// spending or more income, whatever the sign of the figure.
inline const QColor UNFAVOURABLE_DEVIATION_COLOR{QStringLiteral("#FAD4D4")};   // budget table
inline const QColor EXCEEDED_CATEGORY_COLOR{QStringLiteral("#FFF3F3")};        // budget table, category cell
inline const QColor UNFAVOURABLE_DIFFERENCE_COLOR{QStringLiteral("#FEF2F2")};  // comparison and history
inline const QColor FAVOURABLE_COLOR{QStringLiteral("#ECFDF5")};               // all three tables

// +1 when a difference is good news, -1 when bad, 0 when there is none.
// Comparison differences are of signed totals (current minus earlier): more
// money is good for every kind. Budget deltas are actual minus plan, with an
// expense budget's actual as positive spending: above plan is bad there, and
// good for income.
int comparison_meaning(double delta);

class QTableWidget;
// Sortable by a header click, but first shown in the order the rows were
// filled in (the services' largest deviation first): no sort indicator.
void keep_service_order(QTableWidget* table);
int budget_meaning(double delta, const QString& category_kind);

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

// An expense budget is exceeded when any of the month, quarter and year deltas
// is above 0.009, whatever view is shown; more income than planned is no excess.
bool budget_row_exceeded(const reporting::BudgetSummaryRow& row);
