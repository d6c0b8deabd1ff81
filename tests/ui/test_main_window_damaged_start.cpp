// The real application on a damaged database file: the start ends in the
// database box with the damage named, the window is never shown, and the
// file stays as it was. The damage either breaks the window's construction
// (a page of the bookings it sums) or lies where the construction does not
// read (the rules, filled on the tab's first show), so only the check finds it.
#include "app/database.h"
#include "support/damaged_file.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

namespace {

struct StartResult {
    int exit_code = -1;
    QString error_output;
};

// Its error box goes to stderr; a window that was shown would keep it running.
StartResult start_application(const QString& local_app_data) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), local_app_data);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SALDARIUM_NONINTERACTIVE_ERRORS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SALDARIUM_APP_EXE), {});
    StartResult result;
    if (!process.waitForStarted(30000)) return result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.error_output = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace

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

        const StartResult result = start_application(folder.root());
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
