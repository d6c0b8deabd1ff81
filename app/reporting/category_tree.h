#pragma once
// The read side of the category tree: level, level names and path computed
// from the parent chain at query time (the stored `level` column is not read).
#include "app/database.h"

#include <QString>

#include <optional>
#include <vector>

namespace reporting {

struct CategoryRow {
    qint64 id = 0;
    QString local_name;  // the category's own name
    QString kind;        // "income", "expense" or "neutral"
    int active = 1;
    std::optional<qint64> parent_id;  // as stored
    int level = 1;                    // 1..3 from the parent chain
    QString level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString path;  // names from the top down joined by " > "
    std::optional<QString> parent_name;
    std::optional<QString> grandparent_name;
    std::optional<QString> name;  // the path; set only by list_categories_for_combo
};

// SELECT over `categories c` joined (outer) to its parent `p` and grandparent
// `g`, giving the columns id, local_name, kind, active, parent_id, level,
// level1_name, level2_name, level3_name, path, parent_name, grandparent_name.
// No WHERE and no ORDER BY: callers append their own (alias `c` for the category,
// and `path` may be used in ORDER BY).
extern const char* const CATEGORY_BASE_QUERY;

// One row of CATEGORY_BASE_QUERY as a CategoryRow.
CategoryRow category_row_from(const database::Row& row);

// All categories (active only when include_inactive is false), ordered by path under NOCASE.
std::vector<CategoryRow> list_categories_flat(bool include_inactive = true);
// The active categories with `name` set to the path, ordered by path.
std::vector<CategoryRow> list_categories_for_combo();
// Active level-1 and level-2 categories that may be chosen as parent; the
// excluded category (the one being edited) and its active descendants are left out.
std::vector<CategoryRow> list_parent_category_choices(std::optional<qint64> exclude_category_id = std::nullopt);
std::optional<CategoryRow> get_category_by_id(qint64 category_id);
// True when any category, active or not, names it as parent.
bool category_has_children(qint64 category_id);

}  // namespace reporting
