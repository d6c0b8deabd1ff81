#pragma once
// The write side of the category tree: create, edit, deactivate, merge and
// delete. No change may leave a booking, split part, rule, budget or
// sub-category pointing at a category that no longer exists.
#include <QString>

#include <optional>

namespace category_service {

// The name that is the fallback of automatic categorisation; categories with
// exactly this own name are protected against renaming, moving, merging away
// and deletion.
inline const QString UNCATEGORIZED_NAME = QStringLiteral("Ungeklärt");
bool is_protected_name(const QString& name);

// Everything that refers to one category.
struct CategoryUsage {
    int transaction_count = 0;  // bookings whose own category it is
    int rule_count = 0;
    int child_count = 0;  // sub-categories, active or not
    int split_count = 0;  // split parts
    int budget_count = 0;
    bool in_use() const {
        return transaction_count > 0 || rule_count > 0 || child_count > 0 || split_count > 0 || budget_count > 0;
    }
};
CategoryUsage category_usage(qint64 category_id);

// The number of categories whose parent_id is this one.
int count_children(qint64 category_id);

// The level a category gets under `parent_id`: 1 without parent, the parent's
// level plus one, 2 when the parent cannot be loaded. Not capped, so a caller
// can refuse a fourth level.
int level_for_parent(std::optional<qint64> parent_id);

// Inserts an active category; the level comes from the parent, capped at 3.
qint64 create_category(const QString& name, const QString& kind, std::optional<qint64> parent_id);
// Writes name, kind, active flag, parent and level (capped at 3) of one category.
void update_category(qint64 category_id, const QString& name, const QString& kind, int active,
                     std::optional<qint64> parent_id, int level);
void deactivate_category(qint64 category_id);

// Deletes the category only when nothing refers to it (checked in the same
// transaction). Returns false, changing nothing, when it is still used.
bool delete_category(qint64 category_id);

enum class MergeStatus {
    Merged,
    SameCategory,
    SourceNotFound,
    TargetNotFound,
    SourceProtected,  // the source carries the protected name
    SourceHasChildren,
    BothHaveBudgets,
};
struct MergeResult {
    MergeStatus status = MergeStatus::Merged;
    int moved_transactions = 0;
    int moved_rules = 0;
    int moved_splits = 0;
    bool moved_budget = false;
};
// True when both categories have a budget (a category has at most one).
bool both_have_budgets(qint64 source_id, qint64 target_id);
// In one transaction: moves the source's bookings (marked as changed by hand),
// rules, split parts and budget (when the target has none) to the target and
// deletes the source. Any refusal or failure leaves everything unchanged.
MergeResult merge_category(qint64 source_id, qint64 target_id);

}  // namespace category_service
