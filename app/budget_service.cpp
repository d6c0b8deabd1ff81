/*
 * Stores budgets so that a category has at most one, whichever way it is edited. Both writers turn
 * an empty note into NULL, then look up and write inside one transaction: upsert_budget finds its
 * row by category, update_budget by budget id with the category as fallback. The list itself comes
 * from the reporting code.
 */
#include "app/budget_service.h"

#include "app/database.h"
#include "app/text.h"

namespace budget_service {

std::vector<BudgetRow> list_budgets() { return reporting::list_budget_rows(true); }

qint64 upsert_budget(qint64 category_id, double amount, const QString& period_type, bool active, const QString& note) {
    const QString trimmed_note = text::trim(note);
    // An invalid QVariant is bound as SQL NULL.
    const QVariant stored_note = trimmed_note.isEmpty() ? QVariant() : QVariant(trimmed_note);
    // Look-up and write in one transaction, so the unique category index is never hit.
    return database::in_transaction([&](database::Connection& conn) -> qint64 {
        const auto existing =
            conn.fetch_one(QStringLiteral("SELECT id FROM budgets WHERE category_id = ?"), {category_id});
        if (existing) {
            const qint64 id = existing->at(0).toLongLong();
            conn.execute(QStringLiteral("UPDATE budgets SET amount = ?, period_type = ?, active = ?, note = ?"
                                        " WHERE id = ?"),
                         {amount, period_type, active ? 1 : 0, stored_note, id});
            // The looked-up id is returned because an UPDATE does not set the last insert id that
            // execute() reports.
            return id;
        }
        return conn.execute(QStringLiteral("INSERT INTO budgets (category_id, amount, period_type, active, note)"
                                           " VALUES (?, ?, ?, ?, ?)"),
                            {category_id, amount, period_type, active ? 1 : 0, stored_note});
    });
}

qint64 update_budget(qint64 budget_id, qint64 category_id, double amount, const QString& period_type, bool active,
                     const QString& note) {
    const QString trimmed_note = text::trim(note);
    const QVariant stored_note = trimmed_note.isEmpty() ? QVariant() : QVariant(trimmed_note);
    return database::in_transaction([&](database::Connection& conn) -> qint64 {
        if (!conn.fetch_one(QStringLiteral("SELECT id FROM budgets WHERE id = ?"), {budget_id})) {
            // Deleted meanwhile, in another window: the edit is saved as the category's budget.
            const auto existing =
                conn.fetch_one(QStringLiteral("SELECT id FROM budgets WHERE category_id = ?"), {category_id});
            if (!existing) {
                return conn.execute(QStringLiteral("INSERT INTO budgets (category_id, amount, period_type, active,"
                                                   " note) VALUES (?, ?, ?, ?, ?)"),
                                    {category_id, amount, period_type, active ? 1 : 0, stored_note});
            }
            // From here on the category's own budget is the one being edited, so the DELETE below
            // spares it, and the UPDATE and the return value use its id.
            budget_id = existing->at(0).toLongLong();
        }
        // One budget per category: the target's own budget gives way first.
        conn.execute(QStringLiteral("DELETE FROM budgets WHERE category_id = ? AND id <> ?"), {category_id, budget_id});
        // Moving budget 5 to category 2, which has budget 8, deletes 8 and then gives 5 the
        // category; in the other order the unique category index would reject the UPDATE.
        conn.execute(QStringLiteral("UPDATE budgets SET category_id = ?, amount = ?, period_type = ?, active = ?,"
                                    " note = ? WHERE id = ?"),
                     {category_id, amount, period_type, active ? 1 : 0, stored_note, budget_id});
        return budget_id;
    });
}

// The answer can be outdated by the time of a later write; upsert_budget makes its own look-up and
// does not need this one.
std::optional<qint64> budget_id_for_category(qint64 category_id) {
    const auto row = database::fetch_one(QStringLiteral("SELECT id FROM budgets WHERE category_id = ?"), {category_id});
    if (!row) return std::nullopt;
    return row->at(0).toLongLong();
}

void delete_budget(qint64 budget_id) {
    database::execute(QStringLiteral("DELETE FROM budgets WHERE id = ?"), {budget_id});
}

}  // namespace budget_service
