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
    add_import(1, QStringLiteral("2024-04-30T23:59:59"));
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    Booking b;
    b.import_id = first;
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

QTEST_GUILESS_MAIN(TestDashboard)
#include "test_dashboard.moc"
