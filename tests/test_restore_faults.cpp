// A restore takes only the committed state of the chosen file: a rollback
// journal beside it is rolled back, a write-ahead log replayed, damage and
// foreign indexes refused or removed. Every database a restore replaces is
// kept under its own name. After every case the file passes the full check,
// holds exactly the committed bookings, and the next start works.
#include "app/account_service.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "harden_support.h"
#include "support/friendly_errors.h"
#include "support/stored_runs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sqlite3.h>

using test_support::DataFolder;

namespace {

using maintenance_errors::friendly_message;

const QString NOT_A_DATABASE = QStringLiteral("Die ausgewählte Datei ist keine gültige Datenbank-Sicherung.");
const int IMPORT_ROWS = 200000;

// A backup file as another folder or tool left it, and what it committed.
struct Source {
    QString path;
    QString committed;  // fingerprint of the committed state
};
using MakeSource = std::function<Source(const QString& into)>;

void import_rows(const DataFolder& folder, const QString& name, int rows) {
    const QString file = folder.temp_path(name);
    harden::write_statement(file, rows, name, QStringLiteral("Girokonto"));
    import_service::import_csv(file);
}

// Copies the database file and whatever SQLite keeps beside it into `into`.
QString copy_with_companions(const QString& db, const QString& into, const QString& name) {
    const QString copy = QDir(into).filePath(name);
    if (!QFile::copy(db, copy)) qFatal("cannot copy %s", qPrintable(db));
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        if (QFileInfo::exists(db + suffix)) QFile::copy(db + suffix, copy + suffix);
    }
    return copy;
}

// An importer killed while its commit wrote the database file; the whole folder copied.
Source killed_import_copy(const QString& into) {
    DataFolder folder;
    import_rows(folder, QStringLiteral("frueher.csv"), 20);
    const QString committed = harden::fingerprint();
    const QString statement = folder.temp_path(QStringLiteral("gross.csv"));
    harden::write_statement(statement, IMPORT_ROWS, QStringLiteral("Abbuchung"), QStringLiteral("Vereinskasse"));
    QProcess child;
    harden::start_bench(child, {QStringLiteral("import"), statement});
    const qint64 grown = harden::file_size(folder.db_path()) + qint64(60) * 1024 * 1024;
    const bool killed = harden::kill_when(child, [&](qint64) { return harden::file_size(folder.db_path()) >= grown; });
    if (!killed || !QFileInfo::exists(folder.db_path() + QStringLiteral("-journal"))) {
        qWarning("the import was not killed inside its commit");
        return {};
    }
    return {copy_with_companions(folder.db_path(), into, QStringLiteral("saldarium.db")), committed};
}

// The same state frozen in this process: an open write whose pages went to the file.
Source frozen_write_copy(const QString& into) {
    DataFolder folder;
    import_rows(folder, QStringLiteral("bestand.csv"), 300);
    const QString committed = harden::fingerprint();
    auto conn = database::get_connection();
    conn.execute_script(QStringLiteral("PRAGMA cache_size = 2"));
    conn.execute(QStringLiteral("UPDATE transactions SET purpose = printf('%0500d', id), category_id = 2"));
    conn.execute(QStringLiteral("DELETE FROM transactions WHERE id % 3 = 0"));
    return {copy_with_companions(folder.db_path(), into, QStringLiteral("saldarium.db")), committed};
}

// A file in WAL mode from another tool whose last commits are only in its log.
Source wal_copy(const QString& into) {
    DataFolder folder;
    import_rows(folder, QStringLiteral("bestand.csv"), 100);
    database::Connection writer(folder.db_path(), false);
    writer.execute_script(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
    writer.execute(QStringLiteral("DELETE FROM transactions WHERE id <= 10"));
    writer.execute(QStringLiteral("UPDATE transactions SET category_id = 3, manual_changed = 1 WHERE id > 90"));
    const QString committed = harden::fingerprint();
    if (harden::file_size(folder.db_path() + QStringLiteral("-wal")) <= 0) qWarning("no log beside the file");
    // Copied while the writer is open: closing it would merge the log.
    return {copy_with_companions(folder.db_path(), into, QStringLiteral("fremd.sqlite")), committed};
}

// 100 bookings added while SQLite took the date index for one that holds none
// of them: the quick check passes, the full check finds the missing entries.
void damage_date_index(const QString& path) {
    const auto set_index_sql = [&](const QString& sql) {
        database::Connection conn(path, false);
        conn.execute_script(QStringLiteral("PRAGMA writable_schema = ON"));
        conn.execute(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = 'idx_transactions_booking_date'"),
                     {sql});
    };
    const QString own_sql = QStringLiteral("CREATE INDEX idx_transactions_booking_date ON transactions(booking_date)");
    set_index_sql(own_sql + QStringLiteral(" WHERE id < 0"));
    {
        database::Connection conn(path, false);
        conn.execute(
            QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, amount, duplicate_hash) "
                           "SELECT import_id, account_id, booking_date, amount, duplicate_hash || '-x' "
                           "FROM transactions LIMIT 100"));
    }
    set_index_sql(own_sql);
}

void verify_next_start() {
    database::FileCheck check = database::init_db_at_start();
    check.finish();
    QVERIFY(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM categories"))->at(0).toInt() > 0);
}

// Names and definitions of the indexes of the current database.
QStringList index_definitions() {
    QStringList found;
    for (const auto& row : database::fetch_all(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))) {
        found << row.at(0).toString() + QStringLiteral(": ") + row.at(1).toString();
    }
    return found;
}

}  // namespace

Q_DECLARE_METATYPE(MakeSource)

class RestoreFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { appclock::reset(); }
    void takes_the_committed_state_data();
    void takes_the_committed_state();
    void refuses_a_file_only_the_full_check_finds_damaged();
    void start_after_a_crash_runs_the_full_check();
    void two_restores_in_a_row_keep_both_databases();
    void keeps_the_last_five();
    void drops_foreign_indexes_data();
    void drops_foreign_indexes();
};

void RestoreFaultsTest::takes_the_committed_state_data() {
    QTest::addColumn<MakeSource>("make");
    QTest::newRow("hot journal of a killed import") << MakeSource(killed_import_copy);
    QTest::newRow("hot journal of an open write") << MakeSource(frozen_write_copy);
    QTest::newRow("WAL file with unmerged commits") << MakeSource(wal_copy);
}

void RestoreFaultsTest::takes_the_committed_state() {
#ifdef Q_OS_WIN
    QSKIP("copies files another connection holds open, which Windows refuses");
#endif
    QFETCH(MakeSource, make);
    QTemporaryDir files;
    const Source source = make(files.path());
    QVERIFY(!source.path.isEmpty());

    DataFolder folder;
    import_rows(folder, QStringLiteral("eigene.csv"), 5);
    maintenance_service::restore_database_from_backup(source.path);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), source.committed);
    // Nothing of the private copy is left, and the database is not in WAL mode.
    QCOMPARE(QDir(folder.data_dir()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA journal_mode"))->at(0).toString(), QStringLiteral("delete"));
    verify_next_start();
    QCOMPARE(harden::fingerprint(), source.committed);
}

// Index entries missing for some rows: the quick check passes, the full one does not.
void RestoreFaultsTest::refuses_a_file_only_the_full_check_finds_damaged() {
    DataFolder folder;
    import_rows(folder, QStringLiteral("bestand.csv"), 200);
    const QString own = harden::fingerprint();
    const QString damaged = folder.temp_path(QStringLiteral("beschaedigt.db"));
    maintenance_service::create_database_backup(damaged);
    damage_date_index(damaged);
    {
        database::Connection conn(damaged, false);
        QCOMPARE(conn.fetch_one(QStringLiteral("PRAGMA quick_check"))->at(0).toString(), QStringLiteral("ok"));
        QVERIFY(conn.fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString() != QStringLiteral("ok"));
    }
    QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(damaged); }), NOT_A_DATABASE);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), own);
    verify_next_start();
}

// Every start runs the quick check; one after a crash (a journal left beside
// the file) runs the full one and refuses what only that one finds.
void RestoreFaultsTest::start_after_a_crash_runs_the_full_check() {
    DataFolder folder;
    import_rows(folder, QStringLiteral("bestand.csv"), 200);
    damage_date_index(folder.db_path());
    database::init_db_at_start().finish();
    // What a crashed write leaves when SQLite had begun its journal.
    test_support::write_file(folder.db_path() + QStringLiteral("-journal"), QByteArray(512, '\0'));
    bool refused = false;
    try {
        database::init_db_at_start().finish();
    } catch (const database::Error& error) {
        refused = error.code() == SQLITE_CORRUPT;
    }
    QVERIFY(refused);
}

void RestoreFaultsTest::two_restores_in_a_row_keep_both_databases() {
    DataFolder folder;
    appclock::set_fixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    import_rows(folder, QStringLiteral("stand.csv"), 3);
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    const QString backup_state = harden::fingerprint();
    import_rows(folder, QStringLiteral("eigene.csv"), 4);
    const QString own = harden::fingerprint();

    QString first;
    QString second;
    maintenance_service::restore_database_from_backup(backup, &first);
    maintenance_service::restore_database_from_backup(backup, &second);  // in the same second
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("saldarium.vor-wiederherstellung.20260305_140709.db"));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("saldarium.vor-wiederherstellung.20260305_140709_2.db"));
    const auto kept = maintenance_service::kept_databases();
    QCOMPARE(kept.size(), std::size_t(2));
    QCOMPARE(kept.at(0).path, second);  // newest first
    QCOMPARE(kept.at(1).path, first);

    // The user's own data is still there to go back to.
    maintenance_service::restore_database_from_backup(first);
    QCOMPARE(harden::fingerprint(), own);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    maintenance_service::restore_database_from_backup(second);
    QCOMPARE(harden::fingerprint(), backup_state);
    verify_next_start();
}

void RestoreFaultsTest::keeps_the_last_five() {
    DataFolder folder;
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    // A kept file of the single name earlier versions used counts as the oldest.
    const QString legacy = QDir(folder.data_dir()).filePath(QStringLiteral("saldarium.vor-wiederherstellung.db"));
    QVERIFY(QFile::copy(backup, legacy));
    {
        QFile file(legacy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
    }
    QStringList made;
    for (int i = 0; i < 7; ++i) {
        appclock::set_fixed(QDateTime(QDate(2026, 3, 5), QTime(10, i, 0)));
        QString kept;
        maintenance_service::restore_database_from_backup(backup, &kept);
        made << kept;
    }
    QStringList listed;
    for (const auto& kept : maintenance_service::kept_databases()) listed << kept.path;
    QCOMPARE(listed, QStringList({made[6], made[5], made[4], made[3], made[2]}));
    QVERIFY(!QFileInfo::exists(legacy));
    QVERIFY(!QFileInfo::exists(made[0]));
    QCOMPARE(maintenance_service::kept_databases().front().replaced_at, QDateTime(QDate(2026, 3, 5), QTime(10, 6, 0)));
}

void RestoreFaultsTest::drops_foreign_indexes_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("unique index of its own") << "CREATE UNIQUE INDEX fremd_datum ON transactions(booking_date)";
    QTest::newRow("our name, another definition")
        << "DROP INDEX idx_transactions_category_id; "
           "CREATE UNIQUE INDEX idx_transactions_category_id ON transactions(category_id)";
    QTest::newRow("partial index of its own")
        << "CREATE UNIQUE INDEX fremd_teil ON transactions(account_id) WHERE amount < 0";
}

void RestoreFaultsTest::drops_foreign_indexes() {
    QFETCH(QString, script);
    DataFolder folder;
    const QStringList ours = index_definitions();
    import_rows(folder, QStringLiteral("bestand.csv"), 1);
    const QString backup = folder.temp_path(QStringLiteral("bastelei.db"));
    maintenance_service::create_database_backup(backup);
    {
        database::Connection conn(backup, false);
        conn.execute_script(script);
    }
    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(index_definitions(), ours);
    // Imports work again: many rows of one day, one category and one account.
    import_rows(folder, QStringLiteral("neu.csv"), 50);
    account_service::create_account(QStringLiteral("Zweites Konto"), QString(), QString(), QString());
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 51);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    verify_next_start();
}

QTEST_GUILESS_MAIN(RestoreFaultsTest)
#include "test_restore_faults.moc"
