/*
 * Checks the dashboard totals and the list of exceeded budgets that reporting computes from a real
 * database. Each test creates a DataFolder first, fills the tables through the fixture helpers or
 * plain SQL, and only then asks reporting for its figures. The budget test runs once per data row,
 * which sets the latest booking day and the names expected for it.
 */
#include "app/database.h"
#include "app/reporting.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting_fixture;

class TestDashboard : public QObject {
    Q_OBJECT
private slots:
    void empty_database();
    void totals_and_latest_import();
    void exceeded_budgets_data();
    void exceeded_budgets();
};

void TestDashboard::empty_database() {
    test_support::DataFolder folder;
    const auto metrics = reporting::dashboard_metrics();
    QCOMPARE(metrics.transaction_count, 0);
    QCOMPARE(metrics.income_total, 0.0);
    QCOMPARE(metrics.expense_total, 0.0);
    QVERIFY(!metrics.last_imported_at);
}

void TestDashboard::totals_and_latest_import() {
    test_support::DataFolder folder;
    const qint64 first = add_import(1, QStringLiteral("2024-05-01T08:00:00"));
    // Added second but dated earlier, so the latest import must be found by its timestamp and not
    // by the highest id.
    add_import(1, QStringLiteral("2024-04-30T23:59:59"));
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    Booking b;
    b.import_id = first;
    // The 0.0 booking counts towards the six transactions but changes neither sum. Negative
    // amounts go to Kasse and the others to account 1, so the totals must span both accounts.
    for (double amount : {1200.0, 0.1, 0.2, -50.0, -0.3, 0.0}) {
        b.amount = amount;
        b.account_id = amount < 0 ? std::optional<qint64>(kasse) : std::optional<qint64>(1);
        add_booking(b);
    }
    auto metrics = reporting::dashboard_metrics();
    QCOMPARE(metrics.transaction_count, 6);
    QCOMPARE(metrics.income_total, 1200.0 + 0.1 + 0.2);
    QCOMPARE(metrics.expense_total, -50.3);
    QCOMPARE(metrics.last_imported_at, std::optional<QString>(QStringLiteral("2024-05-01T08:00:00")));

    add_import(1, QStringLiteral("2024-05-01T08:00:01"));
    metrics = reporting::dashboard_metrics();
    QCOMPARE(metrics.last_imported_at, std::optional<QString>(QStringLiteral("2024-05-01T08:00:01")));
}

// Bookings in the current month of the latest booking day and before it: only the
// current month decides, and the names come in budget_summary's order.
void TestDashboard::exceeded_budgets_data() {
    QTest::addColumn<QString>("latest_day");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("December") << QStringLiteral("2024-12-31")
                              << QStringList{QStringLiteral("Reisen"), QStringLiteral("Haus > Strom"),
                                             QStringLiteral("Kino")};
    // One booking on 1 January makes January the current month. It holds only 0.01 for Kino
    // against a budget of 50, so the December overruns no longer count.
    QTest::newRow("first day of a month") << QStringLiteral("2025-01-01") << QStringList{};
}

void TestDashboard::exceeded_budgets() {
    QFETCH(QString, latest_day);
    QFETCH(QStringList, expected);
    test_support::DataFolder folder;
    const qint64 kino = add_category(QStringLiteral("Kino"), QStringLiteral("expense"));
    const qint64 haus = add_category(QStringLiteral("Haus"), QStringLiteral("expense"));
    const qint64 strom = add_category(QStringLiteral("Strom"), QStringLiteral("expense"), haus);
    // Matches the level to the parent Haus; the expected name is the path of both.
    database::execute(QStringLiteral("UPDATE categories SET level = 2 WHERE id = ?"), {strom});
    const qint64 reisen = add_category(QStringLiteral("Reisen"), QStringLiteral("expense"));
    const qint64 gehalt = add_category(QStringLiteral("Gehalt"), QStringLiteral("income"));
    const qint64 ruhig = add_category(QStringLiteral("Ruhig"), QStringLiteral("expense"));
    add_budget(kino, 50.0);
    add_budget(strom, 100.0);
    add_budget(reisen, 1200.0, QStringLiteral("yearly"));  // 100 a month
    // Booked 900 against 100, yet never expected in the list, because only expense categories can
    // be exceeded.
    add_budget(gehalt, 100.0);
    add_budget(ruhig, 500.0);
    // December: Kino 10 over, Strom 30 over, Reisen 300 over, income far above plan, Ruhig within.
    book(QStringLiteral("2024-12-02"), -60.0, kino);
    book(QStringLiteral("2024-12-03"), -130.0, strom);
    book(QStringLiteral("2024-12-04"), -400.0, reisen);
    book(QStringLiteral("2024-12-05"), 900.0, gehalt);
    book(QStringLiteral("2024-12-06"), -499.99, ruhig);
    // Earlier months of the quarter and the year: far over plan, which the month warning ignores.
    book(QStringLiteral("2024-11-15"), -5000.0, ruhig);
    book(QStringLiteral("2024-02-15"), -5000.0, ruhig);
    // This booking fixes the latest day. In the December row it also lifts Kino to 60.01, which is
    // 10.01 over.
    book(latest_day, -0.01, kino);

    const QStringList names = reporting::exceeded_budgets();
    QCOMPARE(names, expected);
    QStringList from_summary;
    for (const auto& row : reporting::budget_summary()) {
        // A positive delta means over plan. The limit of 0.009 lets a full cent count but ignores
        // smaller remainders of floating-point sums.
        if (row.category_kind == QLatin1String("expense") && row.current_month_delta > 0.009) {
            from_summary << row.category_name;
        }
    }
    QCOMPARE(names, from_summary);
}

QTEST_GUILESS_MAIN(TestDashboard)
#include "test_dashboard.moc"
