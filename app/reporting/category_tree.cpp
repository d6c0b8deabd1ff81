/*
 * Reads categories as a tree of up to three levels, with level, path and ancestor names worked out
 * in SQL. The lists and the lookup by id share one base query, to which each adds its own filter
 * and order, and one conversion into rows. Finding possible parents then works in memory on the
 * active rows.
 */
#include "app/reporting/category_tree.h"

#include <QHash>
#include <QSet>

namespace reporting {

// Two self joins look up parent and grandparent; which of them exist decides the level and the
// path. It ends without WHERE or ORDER BY so that query_rows can append them.
const char* const CATEGORY_BASE_QUERY =
    "SELECT c.id AS id, c.name AS local_name, c.kind AS kind, c.active AS active, "
    "c.parent_id AS parent_id, "
    "CASE WHEN g.id IS NOT NULL THEN 3 WHEN p.id IS NOT NULL THEN 2 ELSE 1 END AS level, "
    "CASE WHEN g.id IS NOT NULL THEN g.name WHEN p.id IS NOT NULL THEN p.name ELSE c.name END AS level1_name, "
    "CASE WHEN g.id IS NOT NULL THEN p.name WHEN p.id IS NOT NULL THEN c.name ELSE NULL END AS level2_name, "
    "CASE WHEN g.id IS NOT NULL THEN c.name ELSE NULL END AS level3_name, "
    "CASE WHEN g.id IS NOT NULL THEN g.name || ' > ' || p.name || ' > ' || c.name "
    "WHEN p.id IS NOT NULL THEN p.name || ' > ' || c.name ELSE c.name END AS path, "
    "p.name AS parent_name, g.name AS grandparent_name "
    "FROM categories c "
    "LEFT JOIN categories p ON p.id = c.parent_id "
    "LEFT JOIN categories g ON g.id = p.parent_id";

namespace {

// Keeps SQL NULL, such as the level 2 name of a top category, distinct from an empty text.
std::optional<QString> optional_text(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

std::vector<CategoryRow> query_rows(const QString& tail, const database::Params& params = {}) {
    const database::Rows rows =
        database::fetch_all(QString::fromUtf8(CATEGORY_BASE_QUERY) + QLatin1Char(' ') + tail, params);
    std::vector<CategoryRow> result;
    result.reserve(rows.size());
    for (const auto& row : rows) result.push_back(category_row_from(row));
    return result;
}

}  // namespace

// Columns are fetched by name, so the aliases of the base query must stay in step with these
// strings. The field name is left unset here; list_categories_for_combo fills it.
CategoryRow category_row_from(const database::Row& row) {
    CategoryRow c;
    c.id = row.value(QStringLiteral("id")).toLongLong();
    c.local_name = row.value(QStringLiteral("local_name")).toString();
    c.kind = row.value(QStringLiteral("kind")).toString();
    c.active = row.value(QStringLiteral("active")).toInt();
    const QVariant parent = row.value(QStringLiteral("parent_id"));
    if (!parent.isNull()) c.parent_id = parent.toLongLong();
    c.level = row.value(QStringLiteral("level")).toInt();
    c.level1_name = row.value(QStringLiteral("level1_name")).toString();
    c.level2_name = optional_text(row.value(QStringLiteral("level2_name")));
    c.level3_name = optional_text(row.value(QStringLiteral("level3_name")));
    c.path = row.value(QStringLiteral("path")).toString();
    c.parent_name = optional_text(row.value(QStringLiteral("parent_name")));
    c.grandparent_name = optional_text(row.value(QStringLiteral("grandparent_name")));
    return c;
}

std::vector<CategoryRow> list_categories_flat(bool include_inactive) {
    if (include_inactive) return query_rows(QStringLiteral("ORDER BY path COLLATE NOCASE"));
    return query_rows(QStringLiteral("WHERE c.active = 1 ORDER BY path COLLATE NOCASE"));
}

std::vector<CategoryRow> list_categories_for_combo() {
    std::vector<CategoryRow> rows = list_categories_flat(false);
    for (auto& row : rows) row.name = row.path;
    return rows;
}

// Leaves out the category itself and those found below it, since choosing one as parent would
// close a loop.
std::vector<CategoryRow> list_parent_category_choices(std::optional<qint64> exclude_category_id) {
    const std::vector<CategoryRow> active = list_categories_flat(false);
    QSet<qint64> excluded;
    if (exclude_category_id) {
        QHash<qint64, QList<qint64>> children;
        for (const auto& row : active) {
            if (row.parent_id) children[*row.parent_id].append(row.id);
        }
        excluded.insert(*exclude_category_id);
        // Depth first; the collected set also stops a cycle in damaged data.
        QList<qint64> stack{*exclude_category_id};
        // With 1 above 2 and 2 above 3, excluding 1 collects 1, 2 and 3.
        while (!stack.isEmpty()) {
            const qint64 current = stack.takeLast();
            for (qint64 child : children.value(current)) {
                if (excluded.contains(child)) continue;
                excluded.insert(child);
                stack.append(child);
            }
        }
    }
    std::vector<CategoryRow> result;
    for (const auto& row : active) {
        // A child sits one level below its parent, so level 3 categories cannot take any.
        if (row.level > 2 || excluded.contains(row.id)) continue;
        result.push_back(row);
    }
    return result;
}

std::optional<CategoryRow> get_category_by_id(qint64 category_id) {
    std::vector<CategoryRow> rows = query_rows(QStringLiteral("WHERE c.id = ?"), {category_id});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Counts inactive children too; one hit is enough, so the query stops there.
bool category_has_children(qint64 category_id) {
    return database::fetch_one(QStringLiteral("SELECT 1 FROM categories WHERE parent_id = ? LIMIT 1"), {category_id})
        .has_value();
}

}  // namespace reporting
