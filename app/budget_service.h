#pragma once
// Stored budgets: at most one per category.
#include "app/reporting/budget_evaluation.h"

#include <QString>

#include <optional>
#include <vector>

namespace budget_service {

using reporting::BudgetRow;

// Every budget whose category exists, inactive categories included, by path (NOCASE).
std::vector<BudgetRow> list_budgets();
// Overwrites the category's budget when it has one (keeping its id), else inserts.
// A note that is empty after trimming is stored as NULL.
qint64 upsert_budget(qint64 category_id, double amount, const QString& period_type = QStringLiteral("monthly"),
                     bool active = true, const QString& note = QString());
// Writes the edited budget, on `category_id` (it may move to another category).
// A budget the target category already has is replaced: deleted in the same
// transaction. The edited budget's id when it still exists, else the id of a new one.
qint64 update_budget(qint64 budget_id, qint64 category_id, double amount,
                     const QString& period_type = QStringLiteral("monthly"), bool active = true,
                     const QString& note = QString());
// The id of the category's budget, if it has one.
std::optional<qint64> budget_id_for_category(qint64 category_id);
void delete_budget(qint64 budget_id);

}  // namespace budget_service
