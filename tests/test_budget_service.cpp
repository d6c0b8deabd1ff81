/*
 * Exercises writing, listing, moving and deleting budgets through budget_service, against the
 * database that a DataFolder provides for each test. Budgets go in through upsert_budget and are
 * read back through list_budgets, with raw SQL or a row count where the listing would hide what
 * the table holds. Categories such as "Tanken" are looked up by name, so they must exist once the
 * folder is set up; the folder therefore comes before the other calls and lives until the test
 * ends. The rule behind the checks is one budget per category, with an id that survives
 * overwriting and moving.
 */
#include "app/budget_service.h"
#include "app/database.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting_fixture;

// Qt Test finds the tests as private slots and runs them one by one. The class has no fields, so
// no slot may rely on rows left by another; the row counts expect an empty budgets table at the
// start.
class TestBudgetService : public QObject {
    Q_OBJECT
private slots:
    void upsert_inserts_then_overwrites();
    void blank_note_stored_as_null();
    void list_includes_inactive_categories_and_orders_by_path();
    void delete_budget_removes_it();
    void update_moves_and_replaces();
    void update_of_a_deleted_budget();
};

void TestBudgetService::upsert_inserts_then_overwrites() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 id = budget_service::upsert_budget(lebensmittel, 250.5);
    auto budgets = budget_service::list_budgets();
    QCOMPARE(budgets.size(), size_t(1));
    QCOMPARE(budgets[0].id, id);
    QCOMPARE(budgets[0].category_id, lebensmittel);
    QCOMPARE(budgets[0].amount, 250.5);
    QCOMPARE(budgets[0].period_type, QStringLiteral("monthly"));
    QCOMPARE(budgets[0].active, 1);
    QVERIFY(!budgets[0].note);
    QCOMPARE(budgets[0].category_kind, QStringLiteral("expense"));
    QCOMPARE(budgets[0].category_path, QStringLiteral("Lebensmittel"));

    // Each argument after the category differs from the first call, so a column the overwrite
    // missed would keep its old value and fail below. The outer blanks of the note are dropped on
    // the way in.
    const qint64 again = budget_service::upsert_budget(lebensmittel, 3000, QStringLiteral("yearly"), false,
                                                       QStringLiteral(" Sparziel "));
    QCOMPARE(again, id);
    budgets = budget_service::list_budgets();
    QCOMPARE(budgets.size(), size_t(1));
    QCOMPARE(budgets[0].amount, 3000.0);
    QCOMPARE(budgets[0].period_type, QStringLiteral("yearly"));
    QCOMPARE(budgets[0].active, 0);
    QCOMPARE(budgets[0].note, std::optional<QString>(QStringLiteral("Sparziel")));

    // The overwrite is keyed on the category: a different one gets a new row and a new id.
    const qint64 other = budget_service::upsert_budget(category_id(QStringLiteral("Tanken")), 80);
    QVERIFY(other != id);
    QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 2);
}

void TestBudgetService::blank_note_stored_as_null() {
    test_support::DataFolder folder;
    const qint64 id = budget_service::upsert_budget(category_id(QStringLiteral("Auto")), 10, QStringLiteral("monthly"),
                                                    true, QStringLiteral("   "));
    // Read from the table itself, to prove that three blanks end up as SQL NULL and not as an
    // empty string.
    const auto row = database::fetch_one(QStringLiteral("SELECT note FROM budgets WHERE id = ?"), {id});
    QVERIFY(row);
    QVERIFY(row->at(0).isNull());
}

void TestBudgetService::list_includes_inactive_categories_and_orders_by_path() {
    test_support::DataFolder folder;
    const qint64 freizeit = category_id(QStringLiteral("Freizeit"));
    const qint64 sport = add_category(QStringLiteral("sport"), QStringLiteral("expense"), freizeit);
    const qint64 inactive = add_category(QStringLiteral("Ärzte"), QStringLiteral("expense"), std::nullopt, 0);
    const qint64 gone = add_category(QStringLiteral("Weg"), QStringLiteral("expense"));
    // Inserted in an order unlike the expected one, so insertion order cannot pass for sorting.
    budget_service::upsert_budget(inactive, 1);
    budget_service::upsert_budget(sport, 2);
    budget_service::upsert_budget(freizeit, 3);
    budget_service::upsert_budget(category_id(QStringLiteral("Auto")), 4);
    budget_service::upsert_budget(gone, 5);
    // Removes the category behind the service's back; its budget must then be missing from the
    // list.
    database::execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {gone});
    QStringList paths;
    for (const auto& b : budget_service::list_budgets()) paths << b.category_path;
    // A parent sorts before its child, and "Ärzte" comes after "Freizeit", so the umlaut is not
    // sorted as a plain A.
    QCOMPARE(paths, (QStringList{QStringLiteral("Auto"), QStringLiteral("Freizeit"), QStringLiteral("Freizeit > sport"),
                                 QStringLiteral("Ärzte")}));
}

void TestBudgetService::delete_budget_removes_it() {
    test_support::DataFolder folder;
    const qint64 keep = budget_service::upsert_budget(category_id(QStringLiteral("Auto")), 4);
    const qint64 drop = budget_service::upsert_budget(category_id(QStringLiteral("Tanken")), 4);
    budget_service::delete_budget(drop);
    const auto budgets = budget_service::list_budgets();
    QCOMPARE(budgets.size(), size_t(1));
    QCOMPARE(budgets[0].id, keep);
    budget_service::delete_budget(9999);  // nothing to delete is no error
    QCOMPARE(budget_service::list_budgets().size(), size_t(1));
}

void TestBudgetService::update_moves_and_replaces() {
    test_support::DataFolder folder;
    const qint64 food = category_id(QStringLiteral("Lebensmittel"));
    const qint64 fuel = category_id(QStringLiteral("Tanken"));
    const qint64 energy = category_id(QStringLiteral("Energie"));
    const qint64 id = budget_service::upsert_budget(food, 300);
    const qint64 fuel_budget = budget_service::upsert_budget(fuel, 80);
    QCOMPARE(budget_service::budget_id_for_category(fuel), std::optional<qint64>(fuel_budget));
    QCOMPARE(budget_service::budget_id_for_category(energy), std::nullopt);

    // Onto a category without a budget: the same budget, on the new category.
    QCOMPARE(budget_service::update_budget(id, energy, 310, QStringLiteral("yearly"), false, QStringLiteral(" x ")),
             id);
    auto row = database::fetch_one(
        QStringLiteral("SELECT category_id, amount, period_type, active, note FROM budgets WHERE id = ?"), {id});
    QCOMPARE(row->values(), (QVariantList{energy, 310.0, QStringLiteral("yearly"), 0, QStringLiteral("x")}));
    QCOMPARE(budget_service::budget_id_for_category(food), std::nullopt);

    // Onto a budgeted category: that budget gives way, the unique index holds.
    QCOMPARE(budget_service::update_budget(id, fuel, 95), id);
    // Two budgets became one: the row that held the fuel category is gone, and the moved one keeps
    // its id.
    QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
    QCOMPARE(budget_service::budget_id_for_category(fuel), std::optional<qint64>(id));
}

void TestBudgetService::update_of_a_deleted_budget() {
    test_support::DataFolder folder;
    const qint64 food = category_id(QStringLiteral("Lebensmittel"));
    const qint64 id = budget_service::upsert_budget(food, 300);
    budget_service::delete_budget(id);
    // With the id gone, the update creates a budget for the category and returns the id to use
    // from then on, which may not be the one passed in.
    const qint64 created = budget_service::update_budget(id, food, 120);
    QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
    QCOMPARE(budget_service::budget_id_for_category(food), std::optional<qint64>(created));
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBudgetService)
#include "test_budget_service.moc"
