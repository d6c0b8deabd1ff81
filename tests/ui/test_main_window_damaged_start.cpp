// The real application on a damaged database file: the start ends in the
// database box with the damage named, the window is never shown, and the
// file stays as it was. The damage either breaks the window's construction
// (a page of the bookings it sums) or lies where the construction does not
// read (the rules, filled on the tab's first show), so only the check finds it.
#include "app/database.h"
#include "support/app_start.h"
#include "support/damaged_file.h"
#include "support/test_support.h"

#include <QtTest>

class TestMainWindowDamagedStart : public QObject {
    Q_OBJECT
private slots:
    void damaged_file_ends_in_the_database_box_data() {
        QTest::addColumn<bool>("booking_page");
        QTest::newRow("a page of bookings") << true;
        QTest::newRow("the rules table") << false;
    }
    void damaged_file_ends_in_the_database_box() {
        QFETCH(bool, booking_page);
        test_support::DataFolder folder;
        damaged_file::add_bookings(400);
        const int page = booking_page ? damaged_file::booking_leaf_page(folder.db_path())
                                      : damaged_file::root_page(QStringLiteral("rules"));
        QVERIFY(page > 1);
        damaged_file::damage_page(folder.db_path(), page);
        const QByteArray before = test_support::read_file(folder.db_path());

        const app_start::Result result = app_start::run(QStringLiteral(SALDARIUM_APP_EXE), folder.root());
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.error_output.contains(QStringLiteral("Die Datenbank konnte nicht vorbereitet werden.")),
                 qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Fehler: Die Datenbankdatei ist beschädigt (")),
                 qPrintable(result.error_output));
        // One box: the construction's own failure is not shown besides it.
        QVERIFY2(!result.error_output.contains(QStringLiteral("Das Hauptfenster")), qPrintable(result.error_output));
        QCOMPARE(result.error_output.count(QStringLiteral("kann nicht starten")), 1);
        QVERIFY(test_support::read_file(folder.db_path()) == before);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowDamagedStart)
#include "test_main_window_damaged_start.moc"
