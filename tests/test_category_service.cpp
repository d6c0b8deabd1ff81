// The write side of the category tree: levels, usage counts, refused and
// allowed deletion, and the merge that moves every reference in one go.
#include "app/category_service.h"
#include "app/database.h"
#include "app/reporting/category_tree.h"
#include "category_rule_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace category_service;

// Runs category writes against a real database and then reads the tables back, so both the
// returned status and the stored rows are checked. Each test opens its own DataFolder before it
// touches the database, fills it through the crf helpers, calls the service and compares the
// result with raw SQL or the reporting rows. Tests of refused operations take a snapshot of the
// table counts first and expect the same counts afterwards. The tests share no state, so they can
// run in any order, but within a test the folder must come before the first helper call.
class TestCategoryService : public QObject {
    Q_OBJECT
private slots:
    // Builds a chain of three categories and asks which level a child of each would get: 1 without
    // a parent, otherwise the parent's level plus one. The second half checks how create_category
    // uses that number when it writes a row.
    void levels_follow_the_parent_chain() {
        test_support::DataFolder folder;
        const qint64 top = crf::add_category(QStringLiteral("Freizeit"));
        const qint64 mid = crf::add_category(QStringLiteral("Sport"), QStringLiteral("expense"), top);
        const qint64 leaf = crf::add_category(QStringLiteral("Klettern"), QStringLiteral("expense"), mid);
        QCOMPARE(level_for_parent(std::nullopt), 1);
        QCOMPARE(level_for_parent(top), 2);
        QCOMPARE(level_for_parent(mid), 3);
        QCOMPARE(level_for_parent(leaf), 4);    // not capped: the caller refuses a fourth level
        // An id without a row gives the same answer as a top-level parent, so the result does not
        // reveal that the parent is missing.
        QCOMPARE(level_for_parent(987654), 2);  // a parent that cannot be loaded

        const qint64 created = create_category(QStringLiteral("Bouldern"), QStringLiteral("expense"), mid);
        // Read straight from the column, because the reporting row works out its level from the
        // parent chain and would hide a wrong stored value.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT level FROM categories WHERE id = ?"), {created}), 3);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT active FROM categories WHERE id = ?"), {created}), 1);
        QCOMPARE(reporting::get_category_by_id(created)->path, QStringLiteral("Freizeit > Sport > Bouldern"));
        // A chain that is already too deep is stored as level 3, never more.
        const qint64 deep = create_category(QStringLiteral("Zu tief"), QStringLiteral("expense"), leaf);
        // level_for_parent gives 4 for this parent, as checked above, so the limit takes effect on
        // the way into the row and not in the computation.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT level FROM categories WHERE id = ?"), {deep}), 3);
    }

    // Name, kind and parent are all changed from what the row was created with, so a column
    // missing from the update would show up as an old value.
    void update_writes_all_fields() {
        test_support::DataFolder folder;
        const qint64 top = crf::add_category(QStringLiteral("Haus"), QStringLiteral("expense"));
        const qint64 id = crf::add_category(QStringLiteral("Garten"), QStringLiteral("income"));
        // The last three arguments are the active flag, the parent and the level. The level is
        // passed along with the parent and has to fit it: 2 under a top-level category.
        update_category(id, QStringLiteral("Garten & Hof"), QStringLiteral("expense"), 0, top, 2);
        const auto c = reporting::get_category_by_id(id);
        QVERIFY(c);
        QCOMPARE(c->local_name, QStringLiteral("Garten & Hof"));
        QCOMPARE(c->kind, QStringLiteral("expense"));
        QCOMPARE(c->active, 0);
        QCOMPARE(c->parent_id, std::optional<qint64>(top));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT level FROM categories WHERE id = ?"), {id}), 2);

        // Deactivating a parent leaves the child's link alone; the subtree is neither detached nor
        // moved up.
        deactivate_category(top);
        QCOMPARE(reporting::get_category_by_id(top)->active, 0);
        QCOMPARE(reporting::get_category_by_id(id)->parent_id, std::optional<qint64>(top));
    }

    // Gives one category a different number of references of several kinds, so that a count taken
    // from the wrong table is likely to show. The second category holds rows that must not be
    // counted.
    void usage_counts_every_reference() {
        test_support::DataFolder folder;
        const qint64 used = crf::add_category(QStringLiteral("Benutzt"));
        const qint64 other = crf::add_category(QStringLiteral("Andere"));
        for (int i = 0; i < 3; ++i) crf::book(used);
        crf::book(other);
        crf::add_rule(used, QStringLiteral("x"));
        // A split has one part for each argument. This one adds one part to the used category and
        // the next adds two, which makes the split_count of 3. The bookings behind the splits do
        // not raise transaction_count, which stays at the 3 plain ones.
        crf::split_booking(used, other);
        crf::split_booking(used, used);
        crf::add_budget(used);
        crf::add_category(QStringLiteral("Kind"), QStringLiteral("expense"), used, 0);
        const CategoryUsage u = category_usage(used);
        QCOMPARE(u.transaction_count, 3);
        QCOMPARE(u.rule_count, 1);
        QCOMPARE(u.split_count, 3);
        QCOMPARE(u.budget_count, 1);
        QCOMPARE(u.child_count, 1);  // an inactive child counts too
        QVERIFY(u.in_use());
        // A new category without references is the counterpart: in_use must be false when every
        // count is zero.
        QVERIFY(!category_usage(crf::add_category(QStringLiteral("Frei"))).in_use());
        QCOMPARE(count_children(used), 1);
    }

    // One row for each kind of reference, so that every kind has to block the deletion on its own.
    void delete_refuses_while_referenced_data() {
        QTest::addColumn<QString>("reference");
        QTest::newRow("booking") << QStringLiteral("booking");
        QTest::newRow("rule") << QStringLiteral("rule");
        QTest::newRow("child") << QStringLiteral("child");
        QTest::newRow("split part") << QStringLiteral("split");
        QTest::newRow("budget") << QStringLiteral("budget");
    }
    // Creates just the one reference named by the data row, then expects delete_category to return
    // false and leave the database as it was.
    void delete_refuses_while_referenced() {
        QFETCH(QString, reference);
        test_support::DataFolder folder;
        const qint64 id = crf::add_category(QStringLiteral("Weg damit"));
        const qint64 other = crf::add_category(QStringLiteral("Bleibt"));
        if (reference == QLatin1String("booking")) crf::book(id);
        if (reference == QLatin1String("rule")) crf::add_rule(id, QStringLiteral("x"));
        if (reference == QLatin1String("child"))
            crf::add_category(QStringLiteral("Kind"), QStringLiteral("expense"), id);
        // The other category takes the first part, so that the category to be deleted is tied to
        // the split by its second part.
        if (reference == QLatin1String("split")) crf::split_booking(other, id);
        if (reference == QLatin1String("budget")) crf::add_budget(id);
        // Taken after the reference is created. A deleted category or a reference removed along
        // with it would change one of the counts.
        const auto before = test_support::table_counts();
        QVERIFY(!delete_category(id));
        QCOMPARE(test_support::table_counts(), before);
        QVERIFY(reporting::get_category_by_id(id));
        // Counts alone would miss a reference that points to a category that is gone.
        QCOMPARE(crf::dangling_references(), 0);
    }

    // The counterpart to the refusals: without references the call returns true and the row can no
    // longer be loaded.
    void delete_removes_an_unused_category() {
        test_support::DataFolder folder;
        const qint64 id = crf::add_category(QStringLiteral("Unbenutzt"));
        QVERIFY(delete_category(id));
        QVERIFY(!reporting::get_category_by_id(id));
    }

    // Merges a category with five bookings and two rules into an empty one. A third category with
    // its own booking and rule shows that the updates are limited to the source.
    void merge_moves_bookings_and_rules() {
        test_support::DataFolder folder;
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        const qint64 bystander = crf::add_category(QStringLiteral("Daneben"));
        for (int i = 0; i < 5; ++i) crf::book(source);
        const qint64 untouched = crf::book(bystander);
        crf::add_rule(source, QStringLiteral("a"));
        crf::add_rule(source, QStringLiteral("b"));
        crf::add_rule(bystander, QStringLiteral("c"));

        const MergeResult r = merge_category(source, target);
        QCOMPARE(int(r.status), int(MergeStatus::Merged));
        QCOMPARE(r.moved_transactions, 5);
        QCOMPARE(r.moved_rules, 2);
        QCOMPARE(r.moved_splits, 0);
        // The source had no budget, so the result must not report one as moved.
        QVERIFY(!r.moved_budget);
        QVERIFY(!reporting::get_category_by_id(source));
        // Both conditions are in one query: the five bookings must have the new category and also
        // carry the manual_changed mark that the merge sets.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = ? AND "
                                            "manual_changed = 1"),
                             {target}),
                 5);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM rules WHERE category_id = ?"), {target}), 2);
        // The bystander's booking keeps its 0, so the mark is set for moved bookings and not for
        // the whole table.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT manual_changed FROM transactions WHERE id = ?"), {untouched}), 0);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {untouched}),
                 bystander);
        QCOMPARE(crf::dangling_references(), 0);
    }

    // Before the merge there are four split parts: two on the source, one on the target and one on
    // the other category. The budget exists for the source alone, so it can move without a
    // conflict.
    void merge_moves_split_parts_and_the_budget() {
        test_support::DataFolder folder;
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        const qint64 other = crf::add_category(QStringLiteral("Andere"));
        crf::split_booking(source, other);
        crf::split_booking(source, target);
        crf::add_budget(source, 75.0);

        const MergeResult r = merge_category(source, target);
        QCOMPARE(int(r.status), int(MergeStatus::Merged));
        QCOMPARE(r.moved_splits, 2);
        QVERIFY(r.moved_budget);
        // The target's own part plus the two moved ones make 3. The second split now has both
        // parts in the same category, and they stay two rows.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transaction_splits WHERE category_id = ?"), {target}),
                 3);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transaction_splits WHERE category_id = ?"), {other}),
                 1);
        const auto budget = database::fetch_one(QStringLiteral("SELECT category_id, amount FROM budgets"));
        QVERIFY(budget);
        QCOMPARE(budget->at(0).toLongLong(), target);
        // The budget row changes its category but keeps its amount.
        QCOMPARE(budget->at(1).toDouble(), 75.0);
        QCOMPARE(crf::dangling_references(), 0);
    }

    // A budget on one side is no conflict. The source has nothing to move, and the target's single
    // budget must survive the merge.
    void merge_keeps_the_target_budget_when_the_source_has_none() {
        test_support::DataFolder folder;
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        crf::add_budget(target, 50.0);
        QVERIFY(!both_have_budgets(source, target));
        QCOMPARE(int(merge_category(source, target).status), int(MergeStatus::Merged));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM budgets WHERE category_id = ?"), {target}), 1);
    }

    // Each row names a setup and the status it must lead to. The status is stored as an int so
    // that it fits a plain test column.
    void merge_refusals_change_nothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::newRow("same") << QStringLiteral("same") << int(MergeStatus::SameCategory);
        QTest::newRow("both budgets") << QStringLiteral("budgets") << int(MergeStatus::BothHaveBudgets);
        QTest::newRow("protected source") << QStringLiteral("protected") << int(MergeStatus::SourceProtected);
        QTest::newRow("source with child") << QStringLiteral("child") << int(MergeStatus::SourceHasChildren);
        QTest::newRow("missing source") << QStringLiteral("no source") << int(MergeStatus::SourceNotFound);
        QTest::newRow("missing target") << QStringLiteral("no target") << int(MergeStatus::TargetNotFound);
    }
    // Gives the source a booking, a split part, a rule and a budget, then bends one condition so
    // that the merge must be refused. A move made before the refusal would therefore have
    // something to change.
    void merge_refusals_change_nothing() {
        QFETCH(QString, setup);
        QFETCH(int, status);
        test_support::DataFolder folder;
        qint64 source = crf::add_category(QStringLiteral("Quelle"));
        qint64 target = crf::add_category(QStringLiteral("Ziel"));
        crf::book(source);
        crf::split_booking(source, target);
        crf::add_rule(source, QStringLiteral("q"));
        crf::add_budget(source);
        if (setup == QLatin1String("same")) target = source;
        // The source already has its budget from the common setup, so this second one creates the
        // conflict.
        if (setup == QLatin1String("budgets")) crf::add_budget(target);
        // Swaps the source for the built-in category; the one created above stays in the database
        // with its references.
        if (setup == QLatin1String("protected")) source = crf::category_id(QStringLiteral("Ungeklärt"));
        if (setup == QLatin1String("child"))
            crf::add_category(QStringLiteral("Kind"), QStringLiteral("expense"), source);
        if (setup == QLatin1String("no source")) source = 99999;
        if (setup == QLatin1String("no target")) target = 99999;
        // The snapshot has to follow the setup, which adds rows of its own in some cases.
        const auto before = test_support::table_counts();
        // Moving a booking changes no table count, so the category and the mark of every booking
        // are compared as well. Sorting by id lets the two lists be compared row by row.
        const auto booking_categories =
            database::fetch_all(QStringLiteral("SELECT id, category_id, manual_changed "
                                               "FROM transactions ORDER BY id"));
        QCOMPARE(int(merge_category(source, target).status), status);
        QCOMPARE(test_support::table_counts(), before);
        const auto after =
            database::fetch_all(QStringLiteral("SELECT id, category_id, manual_changed FROM transactions "
                                               "ORDER BY id"));
        // A failed QCOMPARE leaves the test here, so the loop below never reads past the end of
        // the shorter list.
        QCOMPARE(after.size(), booking_categories.size());
        for (size_t i = 0; i < after.size(); ++i) QCOMPARE(after[i].values(), booking_categories[i].values());
    }

    // Makes the merge fail late, after its updates have run, and checks that bookings, rules and
    // budgets are back on the source.
    void a_failing_merge_changes_nothing() {
        test_support::DataFolder folder;
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        const qint64 booking = crf::book(source);
        crf::add_rule(source, QStringLiteral("q"));
        crf::add_budget(source);
        // The last statement of the merge fails; the moves before it must be undone.
        database::execute(
            QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON categories "
                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        // RAISE(ABORT) undoes just the failing DELETE and leaves an open transaction with its
        // earlier changes. The checks below therefore hold only if the merge itself rolls back
        // before the error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(database::Error, merge_category(source, target));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {booking}), source);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT manual_changed FROM transactions WHERE id = ?"), {booking}), 0);
        // This query and the next have no WHERE, so they rely on a new data folder holding no
        // rules or budgets of its own.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM rules")), source);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM budgets")), source);
        QVERIFY(reporting::get_category_by_id(source));
    }

    // The protected category is refused as a source but accepted as a target, and an inactive
    // source can be merged like an active one.
    void merge_into_ungeklaert_and_of_inactive_source() {
        test_support::DataFolder folder;
        const qint64 source = crf::add_category(QStringLiteral("Alt"), QStringLiteral("expense"), std::nullopt, 0);
        const qint64 fallback = crf::category_id(QStringLiteral("Ungeklärt"));
        crf::book(source);
        QCOMPARE(int(merge_category(source, fallback).status), int(MergeStatus::Merged));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = ?"), {fallback}), 1);
    }
};

// Starts a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCategoryService)
#include "test_category_service.moc"
