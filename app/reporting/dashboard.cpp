/*
 * Gathers the figures of the Start tab from the database: booking count, income and expense sums,
 * last import time, the note on left-out bookings and the names of overspent budgets.
 * start_figures is the entry for all of it and runs exceeded_budgets on a second thread while its
 * own thread runs dashboard_metrics. The two halves pass nothing to each other and meet only when
 * the result is put together. dashboard_metrics takes its sums from booking_totals, which can also
 * be narrowed by period, account and date basis.
 */
#include "app/reporting/dashboard.h"

#include "app/database.h"
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/other_currencies.h"
#include "app/reporting/transaction_rows.h"

#include <future>

namespace reporting {

DashboardMetrics dashboard_metrics() {
    // Scalar subqueries give one row even for empty tables: a count of 0, and NULL for the import
    // time, which then stays absent.
    const auto row = database::fetch_one(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM transactions),"
                       " (SELECT imported_at FROM imports ORDER BY imported_at DESC, id DESC LIMIT 1)"));
    DashboardMetrics metrics;
    if (!row) return metrics;
    metrics.transaction_count = row->at(0).toLongLong();
    if (!row->at(1).isNull()) metrics.last_imported_at = row->at(1).toString();
    // The sums and the note below both run without bounds, so they describe the same bookings. The
    // count above has no filter at all and can be larger than the number of bookings summed here.
    const BookingTotals totals = booking_totals();
    metrics.income_total = totals.income_total;
    metrics.expense_total = totals.expense_total;
    metrics.left_out = other_currency_note(other_currency_bookings());
    return metrics;
}

QStringList exceeded_budgets() {
    const auto budgets = list_budget_rows(false);
    if (budgets.empty()) return {};
    const QDate anchor = _resolve_budget_anchor_date(std::nullopt);
    // The warning reads the current month only; the other periods of budget_summary stay empty.
    const std::vector<std::pair<QString, PeriodBounds>> month{{QStringLiteral("current_month"), _month_bounds(anchor)}};
    QStringList exceeded;
    for (const auto& row :
         _budget_rows(budgets, anchor, _summaries_for_periods(month, std::nullopt, QStringLiteral("booking")))) {
        // Cents held as doubles are inexact: 50.01 - 50.00 can come out just under 0.01. The limit
        // of 0.009 still catches that one cent, while a rounding remainder such as 0.000001 is
        // ignored.
        if (row.category_kind == QLatin1String("expense") && row.current_month_delta > 0.009) {
            exceeded << row.category_name;
        }
    }
    return exceeded;
}

StartFigures start_figures() {
    // The explicit async policy forces a separate thread; the default policy may delay the work
    // until get(). An exception thrown in the task comes out of get() below.
    std::future<QStringList> exceeded = std::async(std::launch::async, [] { return exceeded_budgets(); });
    StartFigures figures;
    figures.metrics = dashboard_metrics();
    figures.exceeded_budgets = exceeded.get();
    return figures;
}

BookingTotals booking_totals(const std::optional<QString>& date_from, const std::optional<QString>& date_to,
                             std::optional<qint64> account_id, const QString& date_basis) {
    // Two fixed texts; an absent bound or account binds NULL and lets every booking through.
    static const QString by_value =
        QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN t.amount > 0 THEN t.amount END), 0.0),"
            " COALESCE(SUM(CASE WHEN t.amount < 0 THEN t.amount END), 0.0) FROM transactions t"
            " WHERE (?1 IS NULL OR COALESCE(t.value_date, t.booking_date) >= ?1)"
            " AND (?2 IS NULL OR COALESCE(t.value_date, t.booking_date) <= ?2)"
            " AND (?3 IS NULL OR t.account_id = ?3) AND ") +
        _evaluated_condition();
    static const QString by_booking =
        QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN t.amount > 0 THEN t.amount END), 0.0),"
            " COALESCE(SUM(CASE WHEN t.amount < 0 THEN t.amount END), 0.0) FROM transactions t"
            " WHERE (?1 IS NULL OR t.booking_date >= ?1) AND (?2 IS NULL OR t.booking_date <= ?2)"
            " AND (?3 IS NULL OR t.account_id = ?3) AND ") +
        _evaluated_condition();
    // An empty text counts as no bound. Bound as it is, an empty end date would shut out every
    // booking, since no date sorts before it.
    auto bound = [](const std::optional<QString>& date) {
        return date && !date->isEmpty() ? QVariant(*date) : QVariant();
    };
    const database::Params params{bound(date_from), bound(date_to), account_id ? QVariant(*account_id) : QVariant()};
    const auto row = database::fetch_one(date_basis == QLatin1String("value") ? by_value : by_booking, params);
    BookingTotals totals;
    if (!row) return totals;
    totals.income_total = row->at(0).toDouble();
    totals.expense_total = row->at(1).toDouble();
    return totals;
}

}  // namespace reporting
