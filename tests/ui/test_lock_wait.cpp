// Waiting for a lock held by another running instance keeps the window alive
// (repaints, timers) but takes no user input, then fails cleanly.
#include "app/config.h"
#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/ui/lock_wait.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace import_ui;

namespace {

// Counts its paints.
class Probe : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// The other instance: this same executable started with --hold-lock.
int hold_lock(const QString& path, int ms) {
    // The insert is not followed by a commit here, so the write lock lasts as long as conn does,
    // which means through the sleep below. The test relies on this twice: the lock is still held
    // while it waits, and the row must be gone after the kill.
    database::Connection conn(path, true);
    conn.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('lock_holder', 'x')"));
    // Printed only once the insert has gone through, so a parent that reads this line knows the
    // lock is taken. The flush matters because stdout into a pipe is buffered: without it the line
    // would sit in the buffer during the sleep and the parent's ten-second wait would run out.
    std::puts("holding");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

}  // namespace

class TestLockWait : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() {
        qApp->setStyleSheet(style::APP_STYLESHEET);
        prompts::set_scripted(true);
        lock_wait::install();
    }
    void init() {
        prompts::clear();
        folder_ = std::make_unique<test_support::DataFolder>();
    }
    void cleanup() { folder_.reset(); }

    void delete_waits_alive_then_fails_unchanged() {
        import_service::import_csv(
            write_bank_csv(folder_->temp_path(QStringLiteral("a.csv")), three_rows(QStringLiteral("Lauf"))));
        ImportsTab tab([] {});
        tab.resize(900, 500);
        tab.show();
        Probe probe;
        probe.resize(100, 100);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        tab.table->selectRow(0);
        // Taken before the other process starts, so the counts are read while nothing holds the
        // lock.
        const auto before = test_support::table_counts();

        QProcess other;
        other.setProgram(QCoreApplication::applicationFilePath());
        // Held far beyond the wait's limit (and killed below), so the wait can only end by giving up.
        other.setArguments({QStringLiteral("--hold-lock"), config::get_db_path(), QStringLiteral("120000")});
        other.start();
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("holding"));

        int ticks = 0;
        int paints_during = 0;
        bool cursor_during = false;
        QTimer timer;
        timer.setInterval(50);
        // update() merely schedules a paint, so the count copied right after it covers paints from
        // earlier ticks. The check for new paints therefore needs at least two ticks during the
        // wait.
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            probe.update();
            paints_during = probe.paints;
            if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                cursor_during = true;
        });
        const int paints_before = probe.paints;
        // Queued beforehand because the delete call asks its question and finishes before it
        // returns.
        prompts::answer_question(QMessageBox::Yes);
        timer.start();
        // Control does not return to an event loop until this call ends, so the ticks counted by
        // the timer come from events handled inside the wait.
        tab.delete_selected_imports();
        timer.stop();

        // Timers ran and the window repainted while the call waited; the holder
        // still runs, so the call gave up rather than got the lock.
        QVERIFY(ticks > 0);
        QVERIFY(paints_during > paints_before);
        QVERIFY(cursor_during);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(other.state(), QProcess::Running);

        // The confirmation question and then the warning, nothing else.
        QCOMPARE(prompts::history().size(), size_t(2));
        const auto& shown = prompts::history().back();
        QCOMPARE(shown.kind, prompts::Kind::Warning);
        QCOMPARE(shown.title, QStringLiteral("Importe nicht gelöscht"));
        QCOMPARE(shown.text, import_service::DATABASE_BUSY_MESSAGE);

        // The holder must be gone before the tables are read again, hence the wait after the kill.
        other.kill();
        other.waitForFinished();
        QCOMPARE(test_support::table_counts(), before);
        QVERIFY(!database::get_setting(QStringLiteral("lock_holder")).isValid());
    }
};

int main(int argc, char** argv) {
    // Checked before QApplication is created, so the holder runs without a GUI. Four arguments are
    // the program, the flag, the path and the milliseconds; anything else goes on to QtTest.
    if (argc == 4 && QByteArray(argv[1]) == "--hold-lock")
        return hold_lock(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    QApplication app(argc, argv);
    TestLockWait test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lock_wait.moc"
