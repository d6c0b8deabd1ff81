#pragma once
// Figures of the Start tab, and the account listings the choice boxes read here.
#include "app/account_service.h"

#include <QString>

#include <optional>

namespace reporting {

struct DashboardMetrics {
    qint64 transaction_count = 0;
    double income_total = 0.0;   // sum of positive amounts
    double expense_total = 0.0;  // sum of negative amounts (negative)
    std::optional<QString> last_imported_at;
};

// One query over all bookings and imports.
DashboardMetrics dashboard_metrics();

// The same listings as the account service: one implementation.
using account_service::Account;
using account_service::AccountChoice;
using account_service::list_accounts;
using account_service::list_accounts_for_combo;

}  // namespace reporting
