/*
 * Changes the category tree and the rows that refer to it. Creating, updating and deactivating
 * write with a single statement, while deleting and merging open a connection that has already
 * begun a transaction, test their conditions first and write only afterwards. Leaving such a
 * function before commit() lets the connection's destructor roll back. delete_category refuses
 * while usage_on finds a reference; merge_category moves the references to the target so that the
 * source can go.
 */
#include "app/category_service.h"

#include "app/database.h"
#include "app/reporting/category_tree.h"

#include <algorithm>

namespace category_service {

namespace {

QVariant optional_id(std::optional<qint64> id) { return id ? QVariant(*id) : QVariant(); }

int count(database::Connection& conn, const char* sql, qint64 id) {
    const auto row = conn.fetch_one(QString::fromLatin1(sql), {id});
    return row ? row->at(0).toInt() : 0;
}

// A new table that refers to categories needs a count here and in in_use(), or delete_category
// would leave its rows pointing at nothing; merge_category would have to move them too.
CategoryUsage usage_on(database::Connection& conn, qint64 id) {
    CategoryUsage u;
    u.transaction_count = count(conn, "SELECT COUNT(*) FROM transactions WHERE category_id = ?", id);
    u.rule_count = count(conn, "SELECT COUNT(*) FROM rules WHERE category_id = ?", id);
    u.child_count = count(conn, "SELECT COUNT(*) FROM categories WHERE parent_id = ?", id);
    u.split_count = count(conn, "SELECT COUNT(*) FROM transaction_splits WHERE category_id = ?", id);
    u.budget_count = count(conn, "SELECT COUNT(*) FROM budgets WHERE category_id = ?", id);
    return u;
}

bool has_budget(database::Connection& conn, qint64 id) {
    return count(conn, "SELECT COUNT(*) FROM budgets WHERE category_id = ?", id) > 0;
}

}  // namespace

bool is_protected_name(const QString& name) { return name == UNCATEGORIZED_NAME; }

CategoryUsage category_usage(qint64 category_id) {
    // The connection holds a transaction, so the five counts describe the same state of the data.
    database::Connection conn = database::get_connection();
    return usage_on(conn, category_id);
}

int count_children(qint64 category_id) {
    const auto row =
        database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM categories WHERE parent_id = ?"), {category_id});
    return row ? row->at(0).toInt() : 0;
}

int level_for_parent(std::optional<qint64> parent_id) {
    if (!parent_id) return 1;
    const auto parent = reporting::get_category_by_id(*parent_id);
    return parent ? parent->level + 1 : 2;
}

qint64 create_category(const QString& name, const QString& kind, std::optional<qint64> parent_id) {
    // Under a level 3 parent level_for_parent gives 4, and 3 is stored.
    const int level = std::min(level_for_parent(parent_id), 3);
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level) VALUES (?, ?, 1, ?, ?)"),
        {name, kind, optional_id(parent_id), level});
}

void update_category(qint64 category_id, const QString& name, const QString& kind, int active,
                     std::optional<qint64> parent_id, int level) {
    // The level is taken from the caller, not worked out from the parent, and sub-categories keep
    // the level they have.
    database::execute(
        QStringLiteral("UPDATE categories SET name = ?, kind = ?, active = ?, parent_id = ?, level = ? WHERE id = ?"),
        {name, kind, active ? 1 : 0, optional_id(parent_id), std::min(level, 3), category_id});
}

void deactivate_category(qint64 category_id) {
    database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE id = ?"), {category_id});
}

bool delete_category(qint64 category_id) {
    database::Connection conn = database::get_connection();
    if (usage_on(conn, category_id).in_use()) return false;
    conn.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {category_id});
    // Without this the connection's destructor would undo the delete.
    conn.commit();
    return true;
}

bool both_have_budgets(qint64 source_id, qint64 target_id) {
    database::Connection conn = database::get_connection();
    return has_budget(conn, source_id) && has_budget(conn, target_id);
}

MergeResult merge_category(qint64 source_id, qint64 target_id) {
    // The status starts as Merged, so each refusal below has to set its own before returning.
    MergeResult result;
    if (source_id == target_id) {
        result.status = MergeStatus::SameCategory;
        return result;
    }
    database::Connection conn = database::get_connection();
    const auto source = conn.fetch_one(QStringLiteral("SELECT name FROM categories WHERE id = ?"), {source_id});
    if (!source) {
        result.status = MergeStatus::SourceNotFound;
        return result;
    }
    if (!conn.fetch_one(QStringLiteral("SELECT id FROM categories WHERE id = ?"), {target_id})) {
        result.status = MergeStatus::TargetNotFound;
        return result;
    }
    // Only the source is tested: merging into the protected category is allowed.
    if (is_protected_name(source->at(0).toString())) {
        result.status = MergeStatus::SourceProtected;
        return result;
    }
    // Sub-categories are not moved by a merge and would keep the deleted id as their parent.
    if (count(conn, "SELECT COUNT(*) FROM categories WHERE parent_id = ?", source_id) > 0) {
        result.status = MergeStatus::SourceHasChildren;
        return result;
    }
    const bool source_budget = has_budget(conn, source_id);
    // The target would end up with two budgets.
    if (source_budget && has_budget(conn, target_id)) {
        result.status = MergeStatus::BothHaveBudgets;
        return result;
    }

    conn.execute(QStringLiteral("UPDATE transactions SET category_id = ?, manual_changed = 1 WHERE category_id = ?"),
                 {target_id, source_id});
    // changes() reports the latest statement only, so it is read before the next UPDATE.
    result.moved_transactions = conn.changes();
    conn.execute(QStringLiteral("UPDATE rules SET category_id = ? WHERE category_id = ?"), {target_id, source_id});
    result.moved_rules = conn.changes();
    conn.execute(QStringLiteral("UPDATE transaction_splits SET category_id = ? WHERE category_id = ?"),
                 {target_id, source_id});
    result.moved_splits = conn.changes();
    if (source_budget) {
        conn.execute(QStringLiteral("UPDATE budgets SET category_id = ? WHERE category_id = ?"),
                     {target_id, source_id});
        result.moved_budget = true;
    }
    // This comes last, when bookings, rules, splits and budget no longer refer to the source.
    conn.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {source_id});
    conn.commit();
    return result;
}

}  // namespace category_service
