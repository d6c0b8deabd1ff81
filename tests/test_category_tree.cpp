// The read side of the category tree: levels, paths, order and parent choices.
#include "app/database.h"
#include "app/reporting.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting;

namespace {

// Adds categories straight to the table and checks how the reporting functions present them:
// level, path, sort order, and which ones may be chosen as a parent. Rows go in through plain SQL,
// so the tests do not depend on the write service and can create states such as a parent that does
// not exist. The test class opens a new data folder before each run, and id_of finds both the
// built-in categories and the added ones by name. Most comparisons use the path strings, which
// show a row's ancestors and its place in the list at once.
qint64 add_category(const QString& name, std::optional<qint64> parent = std::nullopt, int active = 1,
                    const QString& kind = "expense") {
    // The level column is not written, since the reader works it out from the parents. Without a
    // parent an empty QVariant is bound, which is stored as NULL. The result is used as the id of
    // the new row.
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id) VALUES (?, ?, ?, ?)"),
        {name, kind, active, parent ? QVariant(qlonglong(*parent)) : QVariant()});
}

// The name must exist, because the fetched row is used without a check. If it occurs more than
// once, the lowest id wins.
qint64 id_of(const QString& name) {
    return database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id"), {name})
        ->at(0)
        .toLongLong();
}

QStringList paths(const std::vector<CategoryRow>& rows) {
    QStringList out;
    for (const auto& r : rows) out.append(r.path);
    return out;
}

}  // namespace

class TestCategoryTree : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so added
    // categories never carry over.
    void init() { folder_ = std::make_unique<test_support::DataFolder>(); }
    // Closes the old folder before the next one is opened; the assignment in init alone would
    // create the new one first.
    void cleanup() { folder_.reset(); }
    void levels_and_names_data();
    void levels_and_names();
    void ordering_under_nocase();
    void inactive_categories();
    void parent_choices_data();
    void parent_choices();
    void lookups();

private:
    std::unique_ptr<test_support::DataFolder> folder_;
};

void TestCategoryTree::levels_and_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");  // level1, level2, level3, parent, grandparent; "-" null
    QTest::newRow("level 1") << "Freizeit" << 1 << "Freizeit" << QStringList{"Freizeit", "-", "-", "-", "-"};
    QTest::newRow("level 2") << "Sport" << 2 << "Freizeit > Sport"
                             << QStringList{"Freizeit", "Sport", "-", "Freizeit", "-"};
    QTest::newRow("level 3") << "Klettern" << 3 << "Freizeit > Sport > Klettern"
                             << QStringList{"Freizeit", "Sport", "Klettern", "Sport", "Freizeit"};
    // The chain is Freizeit > Sport > Klettern > Halle. The level stops at 3 and the window moves
    // down, so level1_name is Sport and Freizeit drops out of the path.
    QTest::newRow("deeper chain shows the last three")
        << "Halle" << 3 << "Sport > Klettern > Halle" << QStringList{"Sport", "Klettern", "Halle", "Klettern", "Sport"};
    QTest::newRow("missing parent counts as none")
        << "Waise" << 1 << "Waise" << QStringList{"Waise", "-", "-", "-", "-"};
}

// Builds the same four categories for every data row and then looks at the one named by the row.
void TestCategoryTree::levels_and_names() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    const qint64 sport = add_category("Sport", id_of("Freizeit"));
    const qint64 klettern = add_category("Klettern", sport);
    add_category("Halle", klettern);
    // No category has this id. The row must still be readable, as a top-level category.
    add_category("Waise", 4711);
    const auto row = get_category_by_id(id_of(name));
    QVERIFY(row.has_value());
    QCOMPARE(row->local_name, name);
    QCOMPARE(row->level, level);
    QCOMPARE(row->path, path);
    auto text = [](const std::optional<QString>& v) { return v.value_or("-"); };
    QCOMPARE(QStringList({row->level1_name, text(row->level2_name), text(row->level3_name), text(row->parent_name),
                          text(row->grandparent_name)}),
             names);
    // The unknown parent is ignored for level and names, but its id is still reported as stored.
    if (name == "Waise") QCOMPARE(row->parent_id, std::optional<qint64>(4711));
    QCOMPARE(row->kind, QStringLiteral("expense"));
    QCOMPARE(row->active, 1);
    // A lookup by id leaves this field empty; the combo list fills it with the path.
    QVERIFY(!row->name.has_value());
}

// SQLite's NOCASE treats just the ASCII letters as equal. Auto and auto therefore tie and may come
// in either order, which is why the test checks their distance and not their sequence.
void TestCategoryTree::ordering_under_nocase() {
    add_category("auto", std::nullopt, 1);
    add_category("Ärzte");
    add_category("Zoo");
    const qint64 sport = add_category("Sport", id_of("Freizeit"));
    add_category("Klettern", sport);
    const QStringList all = paths(list_categories_flat());
    // A new folder starts with 17 categories, and the five added above come on top.
    QCOMPARE(all.size(), 17 + 5);
    // ASCII case is ignored; "Ä" sorts after every ASCII letter.
    QCOMPARE(qAbs(all.indexOf("Auto") - all.indexOf("auto")), 1);
    QCOMPARE(all.last(), QStringLiteral("Ärzte"));
    QVERIFY(all.indexOf("Zoo") < all.indexOf("Ärzte"));
    // A parent comes directly before its subtree.
    const qsizetype at = all.indexOf("Freizeit");
    QCOMPARE(all.mid(at, 3), QStringList({"Freizeit", "Freizeit > Sport", "Freizeit > Sport > Klettern"}));
}

// Covers an inactive parent with an active child and the reverse. Each row is judged by its own
// flag.
void TestCategoryTree::inactive_categories() {
    const qint64 old = add_category("Alt", std::nullopt, 0);
    add_category("Kind", old, 1);
    add_category("Ruhend", id_of("Freizeit"), 0);
    const QStringList all = paths(list_categories_flat(true));
    QVERIFY(all.contains("Alt") && all.contains("Alt > Kind") && all.contains("Freizeit > Ruhend"));
    const QStringList active = paths(list_categories_flat(false));
    QVERIFY(!active.contains("Alt"));
    // The child stays in the list although its parent is left out, and its path still names the
    // parent.
    QVERIFY(active.contains("Alt > Kind"));
    QVERIFY(!active.contains("Freizeit > Ruhend"));
    const auto combo = list_categories_for_combo();
    QCOMPARE(paths(combo), active);
    // Combo rows carry the full path as their display name, so equal local names can be told
    // apart.
    for (const auto& row : combo) QCOMPARE(row.name.value_or(""), row.path);
    QVERIFY(category_has_children(id_of("Freizeit")));  // its only child is inactive
    QVERIFY(category_has_children(old));
    QVERIFY(!category_has_children(id_of("Tanken")));
}

void TestCategoryTree::parent_choices_data() {
    QTest::addColumn<QString>("excluded");  // "" for a new category
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("present");
    // Klettern is missing because it is on level 3 and a child would be on a fourth; the other two
    // are missing because they are inactive.
    QTest::newRow("new category") << "" << QStringList{"Freizeit > Sport > Klettern", "Alt", "Reisen > Ruhend"}
                                  << QStringList{"Freizeit", "Freizeit > Sport", "Alt > Kind", "Reisen"};
    // The category being edited and its whole subtree are left out, since choosing one of them as
    // parent would close a loop.
    QTest::newRow("editing Freizeit") << "Freizeit"
                                      << QStringList{"Freizeit", "Freizeit > Sport", "Freizeit > Sport > Klettern"}
                                      << QStringList{"Reisen", "Alt > Kind", "Tanken"};
    QTest::newRow("editing Sport") << "Sport" << QStringList{"Freizeit > Sport"} << QStringList{"Freizeit", "Reisen"};
}

// An empty name stands for a new category and calls the function without an id to exclude.
void TestCategoryTree::parent_choices() {
    QFETCH(QString, excluded);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, present);
    const qint64 sport = add_category("Sport", id_of("Freizeit"));
    add_category("Klettern", sport);
    const qint64 old = add_category("Alt", std::nullopt, 0);
    add_category("Kind", old);
    add_category("Ruhend", id_of("Reisen"), 0);
    const auto choices =
        excluded.isEmpty() ? list_parent_category_choices() : list_parent_category_choices(id_of(excluded));
    const QStringList got = paths(choices);
    for (const QString& p : absent) QVERIFY2(!got.contains(p), qPrintable(p));
    for (const QString& p : present) QVERIFY2(got.contains(p), qPrintable(p));
    // Holds for every choice and not just the named ones: a parent on level 2 at most keeps the
    // child on level 3 or above.
    for (const auto& row : choices) QVERIFY(row.level <= 2 && row.active == 1);
}

void TestCategoryTree::lookups() {
    QVERIFY(!get_category_by_id(99999).has_value());
    const auto first = get_category_by_id(1);
    QCOMPARE(first->local_name, QStringLiteral("Ungeklärt"));
    QCOMPARE(first->kind, QStringLiteral("neutral"));
    QVERIFY(!first->parent_id.has_value());
    // The stored level column is not what the tree reports.
    database::execute(QStringLiteral("UPDATE categories SET level = 3 WHERE id = 1"));
    // Still 1 although the column now says 3, because the category has no parent.
    QCOMPARE(get_category_by_id(1)->level, 1);
    QVERIFY(QString::fromUtf8(CATEGORY_BASE_QUERY).contains("LEFT JOIN categories p"));
}

QTEST_GUILESS_MAIN(TestCategoryTree)
#include "test_category_tree.moc"
