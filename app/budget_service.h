#pragma once
// Stored budgets: at most one per category.
#include "app/reporting/budget_evaluation.h"

#include <QString>

#include <vector>

namespace budget_service {

using reporting::BudgetRow;

// Every budget whose category exists, inactive categories included, by path (NOCASE).
std::vector<BudgetRow> list_budgets();
// Overwrites the category's budget when it has one (keeping its id), else inserts.
// A note that is empty after trimming is stored as NULL.
qint64 upsert_budget(qint64 category_id, double amount,
                     const QString& period_type = QStringLiteral("monthly"), bool active = true,
                     const QString& note = QString());
void delete_budget(qint64 budget_id);

}  // namespace budget_service
