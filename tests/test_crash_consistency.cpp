// A process killed with SIGKILL in the middle of an import, a rule run, a
// deletion or a restore leaves an intact database: the old state or, for a
// finished operation, the whole new one, never a mixture.
#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "harden_support.h"
#include "support/stored_runs.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using test_support::DataFolder;

namespace {

const int IMPORT_ROWS = 200000;
const int STORED_BOOKINGS = 40000;
const int BACKUP_BOOKINGS = 100000;  // about 30 MB, so that copying it takes a while

// When to kill the child.
enum class Trigger {
    None,           // let it run to its end
    AfterMs,        // `amount` ms after the start
    InTransaction,  // `amount` ms after the rollback journal appeared
    Halted,         // the child stopped itself at its `amount`-th write into one rollback journal
    DbWritten,      // as soon as the database file itself changes (spill or commit)
    DbWrittenThen,  // `amount` ms after the database file first changed
    DbSize,         // once the database file has grown to `amount` bytes (the commit of a large run)
    CopyStarted,    // a new file in the data folder has `amount` bytes (restore copying)
    CopyComplete,   // a new file in the data folder is as large as the backup (copied, not yet replaced)
};

}  // namespace

Q_DECLARE_METATYPE(Trigger)

namespace {

struct FileState {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

FileState file_state(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.fileTime(QFileDevice::FileModificationTime)};
}

// The largest file in the data folder besides the database and its journal.
qint64 largest_other_file(const QString& data_dir) {
    qint64 largest = -1;
    const QFileInfoList entries = QDir(data_dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
        if (info.fileName().startsWith(QLatin1String("saldarium.db"))) continue;
        largest = std::max(largest, info.size());
    }
    return largest;
}

struct Outcome {
    bool killed = false;
    // Killed inside a write transaction: its rollback journal outlived the
    // child. Without one the child had not yet changed the file, or had
    // committed (deleting the journal is the commit).
    bool hot_journal = false;
    QString output;  // first stdout line of a child that ended by itself
};

Outcome run_child(const QStringList& args, Trigger trigger, qint64 amount, const DataFolder& folder,
                  qint64 copy_size = 0) {
    const QString db = folder.db_path();
    const QString journal = db + QStringLiteral("-journal");
    const FileState initial = file_state(db);
    std::optional<qint64> journal_seen;
    std::optional<qint64> written_seen;
    const QString halt_marker = folder.temp_path(QStringLiteral("angehalten"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (trigger == Trigger::Halted) {
        environment.insert(QStringLiteral("SALDARIUM_BENCH_HALT_JOURNAL_WRITES"), QString::number(amount));
        environment.insert(QStringLiteral("SALDARIUM_BENCH_HALT_MARKER"), halt_marker);
    }
    QProcess p;
    harden::start_bench(p, args, environment);
    Outcome outcome;
    if (trigger == Trigger::None) {
        if (!p.waitForFinished(300000)) p.kill();
        p.waitForFinished();
        outcome.output = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
        return outcome;
    }
    outcome.killed = harden::kill_when(p, [&](qint64 elapsed) {
        switch (trigger) {
        case Trigger::AfterMs:
            return elapsed >= amount;
        case Trigger::InTransaction:
            if (!journal_seen && QFileInfo::exists(journal)) journal_seen = elapsed;
            return journal_seen && elapsed >= *journal_seen + amount;
        case Trigger::Halted:
            return QFileInfo::exists(halt_marker);
        case Trigger::DbWritten:
            return !(file_state(db) == initial);
        case Trigger::DbWrittenThen:
            if (!written_seen && !(file_state(db) == initial)) written_seen = elapsed;
            return written_seen && elapsed >= *written_seen + amount;
        case Trigger::DbSize:
            return harden::file_size(db) >= amount;
        case Trigger::CopyStarted:
            return largest_other_file(folder.data_dir()) >= amount;
        case Trigger::CopyComplete:
            return largest_other_file(folder.data_dir()) >= copy_size;
        case Trigger::None:
            break;
        }
        return false;
    });
    if (outcome.killed) {
        outcome.hot_journal = QFileInfo::exists(journal);
    } else {
        outcome.output = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    return outcome;
}

// A run that changes many stored pages is stopped by the child itself inside
// its transaction; a large import, whose new pages need no journal, is killed
// a while after its journal appeared, long before its end.
void add_kill_points(bool with_large_commit) {
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("after 50 ms") << Trigger::AfterMs << qint64(50);
    QTest::newRow("after 200 ms") << Trigger::AfterMs << qint64(200);
    QTest::newRow("after 500 ms") << Trigger::AfterMs << qint64(500);
    if (with_large_commit) {
        QTest::newRow("inside the transaction") << Trigger::InTransaction << qint64(300);
    } else {
        // Three writes per journaled page: past a settings write's few pages, well inside the run.
        QTest::newRow("inside the transaction") << Trigger::Halted << qint64(90);
    }
    if (with_large_commit) {
        // The run's pages stay in memory until the end; past 60 MB the file is being written by the commit.
        QTest::newRow("while committing") << Trigger::DbSize << qint64(60) * 1024 * 1024;
    } else {
        QTest::newRow("while writing the database file") << Trigger::DbWritten << qint64(0);
        QTest::newRow("later, towards the commit") << Trigger::DbWrittenThen << qint64(100);
        // The same run to its end shows that the kill points lie inside real work.
        QTest::newRow("not killed") << Trigger::None << qint64(0);
    }
}

// After a kill the database opens, passes the integrity check, has rolled the
// interrupted transaction back and holds exactly the state from before.
void verify_rolled_back(const DataFolder& folder, const QString& before) {
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), before);
}

// Triggered by what the child does to the files, these kill it inside its
// transaction in every run. A timed kill may land before the transaction or,
// on a busy machine, after a quick operation's commit.
bool kills_inside_transaction(Trigger trigger) {
    return trigger == Trigger::InTransaction || trigger == Trigger::Halted || trigger == Trigger::DbWritten;
}

// A rule run or a deletion, which may finish before a timed kill. Killed
// inside its transaction it leaves the state from before; killed outside it,
// the state from before (it had written nothing) or the whole new one (it had
// committed). Sets `finished` when the caller is to check the whole new state.
void verify_kill_outcome(const Outcome& outcome, Trigger trigger, const DataFolder& folder, const QString& before,
                         bool& finished) {
    finished = false;
    if (kills_inside_transaction(trigger)) {
        QVERIFY2(outcome.killed && outcome.hot_journal, qPrintable(outcome.output));
    }
    if (!outcome.killed) {
        QVERIFY2(trigger == Trigger::None || trigger == Trigger::AfterMs || trigger == Trigger::DbWrittenThen,
                 qPrintable(outcome.output));
        finished = true;
        return;
    }
    if (outcome.hot_journal) {
        verify_rolled_back(folder, before);
        return;
    }
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    finished = harden::fingerprint() != before;
}

}  // namespace

class CrashConsistencyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void killed_import_data() { add_kill_points(true); }
    void killed_import();
    void killed_rule_application_data() { add_kill_points(false); }
    void killed_rule_application();
    void killed_import_deletion_data() { add_kill_points(false); }
    void killed_import_deletion();
    void killed_restore_data();
    void killed_restore();
    void restore_after_killed_write();
    void backup_after_killed_import();

private:
    QTemporaryDir files_;
    QString statement_;
};

void CrashConsistencyTest::initTestCase() {
#ifdef Q_OS_WIN
    QSKIP("kills the child the way SIGKILL does and relies on Unix file semantics for the journal left behind");
#endif
    QVERIFY(QFileInfo::exists(QStringLiteral(SALDARIUM_BENCH_EXE)));
    QVERIFY(files_.isValid());
    statement_ = files_.filePath(QStringLiteral("grosser_auszug.csv"));
    harden::write_statement(statement_, IMPORT_ROWS, QStringLiteral("Abbuchung"), QStringLiteral("Vereinskasse"));
}

void CrashConsistencyTest::killed_import() {
    QFETCH(Trigger, trigger);
    QFETCH(qint64, amount);
    DataFolder folder;
    // An earlier run, so that "unchanged" is more than an empty database.
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 20, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    const QString before = harden::fingerprint();

    // No run to the end here: it takes half a minute, and the kill during the
    // commit already shows that the run got that far.
    const Outcome outcome = run_child({QStringLiteral("import"), statement_}, trigger, amount, folder);
    QVERIFY2(outcome.killed,
             qPrintable(QStringLiteral("the import ended before the kill point: %1").arg(outcome.output)));
    verify_rolled_back(folder, before);
    QVERIFY(!database::fetch_one(QStringLiteral("SELECT 1 FROM accounts WHERE name = 'Vereinskasse'")));
}

void CrashConsistencyTest::killed_rule_application() {
    QFETCH(Trigger, trigger);
    QFETCH(qint64, amount);
    DataFolder folder;
    {
        database::Connection conn = database::get_connection();
        const qint64 run = harden::insert_run(conn, QStringLiteral("bestand.csv"), STORED_BOOKINGS);
        harden::insert_bookings(conn, run, STORED_BOOKINGS, QStringLiteral("b-"));
        const char* const rules[][4] = {
            {"party_name", "contains", "rewe; edeka", "2"},
            {"party_name", "starts_with", "aral", "4"},
            {"party_name", "equals", "Stadtwerke", "7"},
            {"purpose", "regex", "nummer \\d*7$", "11"},
        };
        for (const auto& r : rules) {
            conn.execute(
                QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                 QString::fromLatin1(r[3]).toInt()});
        }
        conn.commit();
    }
    const QString before = harden::fingerprint();

    const Outcome outcome = run_child({QStringLiteral("apply-rules")}, trigger, amount, folder);
    bool finished = false;
    verify_kill_outcome(outcome, trigger, folder, before, finished);
    if (QTest::currentTestFailed() || !finished) return;
    // A quick run may end (or commit) before a timed kill; then it must have ended whole.
    const int manual = STORED_BOOKINGS / 50;
    if (!outcome.killed) {
        QCOMPARE(outcome.output.section(QLatin1Char(' '), 0, 2),
                 QStringLiteral("applied checked=%1 updated=%1").arg(STORED_BOOKINGS - manual));
    }
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(
        database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = 1"))->at(0).toInt(),
        manual);
}

void CrashConsistencyTest::killed_import_deletion() {
    QFETCH(Trigger, trigger);
    QFETCH(qint64, amount);
    DataFolder folder;
    {
        database::Connection conn = database::get_connection();
        for (int i = 0; i < 3; ++i) {
            const qint64 run = harden::insert_run(conn, QStringLiteral("lauf_%1.csv").arg(i), STORED_BOOKINGS / 3);
            harden::insert_bookings(conn, run, STORED_BOOKINGS / 3, QStringLiteral("r%1-").arg(i));
        }
        // Split parts on bookings of every run.
        conn.execute(
            QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount) "
                           "SELECT id, 1, 2, amount FROM transactions WHERE id % 100 = 0"));
        conn.commit();
    }
    const QString before = harden::fingerprint();

    const Outcome outcome = run_child({QStringLiteral("delete-imports"), QStringLiteral("1"), QStringLiteral("3")},
                                      trigger, amount, folder);
    bool finished = false;
    verify_kill_outcome(outcome, trigger, folder, before, finished);
    if (QTest::currentTestFailed() || !finished) return;
    if (!outcome.killed) {
        QCOMPARE(outcome.output.section(QLatin1Char(' '), 0, 2),
                 QStringLiteral("deleted imports=2 bookings=%1").arg(2 * (STORED_BOOKINGS / 3)));
    }
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(test_support::count_rows(QStringLiteral("imports")), 1);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), STORED_BOOKINGS / 3);
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transaction_splits s "
                                                "LEFT JOIN transactions t ON t.id = s.transaction_id "
                                                "WHERE t.id IS NULL"))
                 ->at(0)
                 .toInt(),
             0);
}

void CrashConsistencyTest::killed_restore_data() {
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("after 50 ms") << Trigger::AfterMs << qint64(50);
    QTest::newRow("after 150 ms") << Trigger::AfterMs << qint64(150);
    QTest::newRow("while copying") << Trigger::CopyStarted << qint64(1024 * 1024);
    QTest::newRow("between copy and replace") << Trigger::CopyComplete << qint64(0);
    QTest::newRow("not killed") << Trigger::None << qint64(0);
}

void CrashConsistencyTest::killed_restore() {
    QFETCH(Trigger, trigger);
    QFETCH(qint64, amount);
    // The backup: a database of its own with many bookings, so that copying takes a while.
    DataFolder source_folder;
    stored_runs::add(QStringLiteral("sicherung.csv"), BACKUP_BOOKINGS, QStringLiteral("s-"));
    const QString backup_fingerprint = harden::fingerprint();
    const QString backup = source_folder.temp_path(QStringLiteral("saldarium_backup.db"));
    QVERIFY(QFile::copy(source_folder.db_path(), backup));

    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 20, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    const QString old_fingerprint = harden::fingerprint();

    const Outcome outcome =
        run_child({QStringLiteral("restore-run"), backup}, trigger, amount, folder, harden::file_size(backup));
    // A restore is quick; one that ended before a timed kill must have ended whole.
    const bool must_kill = trigger == Trigger::CopyStarted || trigger == Trigger::CopyComplete;
    if (!outcome.killed)
        QVERIFY2(!must_kill && outcome.output.startsWith(QLatin1String("restored ")), qPrintable(outcome.output));

    // The old database or the whole backup, and a sound file.
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    const QString now = harden::fingerprint();
    QVERIFY(now == old_fingerprint || now == backup_fingerprint);
    if (!outcome.killed) QCOMPARE(now, backup_fingerprint);
    const qint64 expected = now == backup_fingerprint ? BACKUP_BOOKINGS : 20;
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), expected);
}

// A write killed while it changed the database file leaves a hot journal of
// the old file behind; a restore right after must not let it touch the backup.
void CrashConsistencyTest::restore_after_killed_write() {
    DataFolder source_folder;
    stored_runs::add(QStringLiteral("sicherung.csv"), 5000, QStringLiteral("s-"));
    const QString backup_fingerprint = harden::fingerprint();
    const QString backup = source_folder.temp_path(QStringLiteral("saldarium_backup.db"));
    QVERIFY(QFile::copy(source_folder.db_path(), backup));

    DataFolder folder;
    stored_runs::add(QStringLiteral("bestand.csv"), STORED_BOOKINGS, QStringLiteral("b-"));
    const Outcome outcome =
        run_child({QStringLiteral("delete-imports"), QStringLiteral("1")}, Trigger::DbWritten, 0, folder);
    QVERIFY2(outcome.killed, qPrintable(outcome.output));
    QVERIFY(QFileInfo::exists(folder.db_path() + QStringLiteral("-journal")));

    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), backup_fingerprint);
}

// An importer killed while it wrote its uncommitted pages into the database
// file: a backup right after holds the committed state only, never those pages.
void CrashConsistencyTest::backup_after_killed_import() {
    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 20, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    const QString before = harden::fingerprint();

    const Outcome outcome =
        run_child({QStringLiteral("import"), statement_}, Trigger::DbSize, qint64(60) * 1024 * 1024, folder);
    QVERIFY2(outcome.killed, qPrintable(outcome.output));
    QVERIFY(QFileInfo::exists(folder.db_path() + QStringLiteral("-journal")));

    const QString backup = folder.temp_path(QStringLiteral("nach_absturz.db"));
    maintenance_service::create_database_backup(backup);
    QCOMPARE(harden::integrity_check(backup), QStringLiteral("ok"));
    {
        database::Connection copy(backup, false);
        QCOMPARE(copy.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions"))->at(0).toInt(), 20);
        QCOMPARE(copy.fetch_one(QStringLiteral("SELECT COUNT(*) FROM imports"))->at(0).toInt(), 1);
        QVERIFY(!copy.fetch_one(QStringLiteral("SELECT 1 FROM accounts WHERE name = 'Vereinskasse'")));
    }
    // Restored, it is the state from before the killed run.
    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(harden::fingerprint(), before);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(CrashConsistencyTest)
#include "test_crash_consistency.moc"
