#include "app/reporting/dashboard.h"

#include "app/database.h"

namespace reporting {

DashboardMetrics dashboard_metrics() {
    const auto row = database::fetch_one(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM transactions),"
        " (SELECT COALESCE(SUM(amount), 0.0) FROM transactions WHERE amount > 0),"
        " (SELECT COALESCE(SUM(amount), 0.0) FROM transactions WHERE amount < 0),"
        " (SELECT imported_at FROM imports ORDER BY imported_at DESC, id DESC LIMIT 1)"));
    DashboardMetrics metrics;
    if (!row) return metrics;
    metrics.transaction_count = row->at(0).toLongLong();
    metrics.income_total = row->at(1).toDouble();
    metrics.expense_total = row->at(2).toDouble();
    if (!row->at(3).isNull()) metrics.last_imported_at = row->at(3).toString();
    return metrics;
}

}  // namespace reporting
