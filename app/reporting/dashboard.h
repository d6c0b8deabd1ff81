#pragma once
// Figures of the Start tab, and the account listings the choice boxes read here.
#include "app/account_service.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace reporting {

struct DashboardMetrics {
    qint64 transaction_count = 0;
    double income_total = 0.0;   // sum of positive amounts
    double expense_total = 0.0;  // sum of negative amounts (negative)
    std::optional<QString> last_imported_at;
    QString left_out;  // the bookings in other currencies the totals leave out; empty for none
};

// One query over all bookings and imports.
DashboardMetrics dashboard_metrics();

// The expense budgets spent beyond plan in the current month (of the latest
// booking day, as budget_summary), in budget_summary's order. Reads only
// that month's bookings.
QStringList exceeded_budgets();

// Everything the Start tab shows, both reads at once on two connections (at a
// million bookings each is a noticeable part of the start).
struct StartFigures {
    DashboardMetrics metrics;
    QStringList exceeded_budgets;
};
StartFigures start_figures();

// Sums of the positive and of the negative amounts of the bookings in euros,
// whole bookings whatever their categories or split parts: the Start tab's figures.
struct BookingTotals {
    double income_total = 0.0;
    double expense_total = 0.0;  // negative
};
// Bounds are inclusive ISO dates, absent for no bound; the date basis is
// "value" (value date, else booking day) or "booking".
BookingTotals booking_totals(const std::optional<QString>& date_from = std::nullopt,
                             const std::optional<QString>& date_to = std::nullopt,
                             std::optional<qint64> account_id = std::nullopt,
                             const QString& date_basis = QStringLiteral("booking"));

// The same listings as the account service: one implementation.
using account_service::Account;
using account_service::AccountChoice;
using account_service::list_accounts;
using account_service::list_accounts_for_combo;

}  // namespace reporting
