/*
 * Checks that the application's database file can be copied to a backup and brought back from one,
 * and that a refused attempt changes nothing. Most tests set up a data folder, take a backup and
 * then add a booking, so that the current state and the backup differ and a wrong overwrite shows.
 * Refusals are compared by the message the user reads, by the bytes of the database file before
 * and after, and often by the files left in the data folder. Others set up a crashed write, a lock
 * held by a second connection or a missing folder. The last concern is opening the data folder,
 * which is observed through a small script put first on PATH.
 */
#include "app/clock.h"
#include "app/config.h"
#include "app/database.h"
#include "app/maintenance_service.h"
#include "reporting_fixture.h"
#include "harden_support.h"
#include "support/friendly_errors.h"
#include "support/locked_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace reporting_fixture;

namespace {

using maintenance_errors::friendly_message;

// Compared in full with the message of the refusal, so the list of endings here has to match the
// one the service names.
const QString WRONG_ENDING =
    QStringLiteral("Bitte eine Datenbank-Sicherungsdatei mit Endung .db, .sqlite, .sqlite3 oder .bak auswählen.");
const QString NOT_A_DATABASE = QStringLiteral("Die ausgewählte Datei ist keine gültige Datenbank-Sicherung.");

// Hidden files are listed too, since on Unix a temporary copy whose name begins with a dot would
// otherwise go unseen. The list comes sorted by name, which lets callers compare it with a fixed
// list.
QStringList leftover_files(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

using test_support::LockedFolder;

// The database and the one kept copy of the file a restore replaced, by its dated name.
QStringList kept_and_database() {
    // A successful restore keeps the replaced database, so exactly one copy is expected after a
    // single restore in a fresh folder.
    const auto kept = maintenance_service::kept_databases();
    // With any other number the list holds a text such as "2 kept databases". It matches no real
    // file list, so the caller's comparison fails and prints the count.
    if (kept.size() != 1) return {QStringLiteral("%1 kept databases").arg(kept.size())};
    // The order matters: the comparison with leftover_files() goes entry by entry, with the
    // database first.
    return {QStringLiteral("saldarium.db"), QFileInfo(kept.front().path).fileName()};
}

}  // namespace

class TestMaintenanceService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, even a failed one, so a fixed
    // clock cannot leak into the next test.
    void cleanup() { appclock::reset(); }
    void default_file_name();
    void backup_copies_file_with_time();
    void backup_name_without_ending_kept();
    void backup_without_database();
    void backup_onto_database_itself();
    void backup_without_permission();
    void restore_without_permission();
    void restore_round_trip();
    void restore_accepts_endings_data();
    void restore_accepts_endings();
    void restore_refuses_endings_data();
    void restore_refuses_endings();
    void restore_missing_file();
    void restore_refuses_non_database_data();
    void restore_refuses_non_database();
    void restore_database_itself();
    void restore_ignores_journal_of_old_database();
    void restore_refused_while_database_is_locked();
    void restore_removes_copies_of_interrupted_restores();
    void restore_creates_missing_data_folder();
    void open_data_directory_passes_path_as_argument();
};

void TestMaintenanceService::default_file_name() {
    // Single-digit values for month, day, minute and second show that each part is padded with a
    // zero: 5 March 14:07:09 becomes 20240305_140709.
    appclock::set_fixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(maintenance_service::default_backup_filename(), QStringLiteral("saldarium_backup_20240305_140709.db"));
}

void TestMaintenanceService::backup_copies_file_with_time() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-01"), -5);
    // A time well in the past cannot be mistaken for the moment the backup is written.
    const QDateTime old_time(QDate(2023, 6, 1), QTime(12, 0, 0));
    {
        QFile db(folder.db_path());
        QVERIFY(db.open(QIODevice::ReadWrite));
        // setFileTime() needs an open file. The handle closes with the block, before the backup
        // reads the database.
        QVERIFY(db.setFileTime(old_time, QFileDevice::FileModificationTime));
    }
    // The folders "neu" and "tief" do not exist yet, so the backup has to create both.
    const QString target = folder.temp_path(QStringLiteral("neu/tief/sicherung.db"));
    QCOMPARE(maintenance_service::create_database_backup(target), target);
    // SQLite's backup copies every page; only the header's change counters differ.
    QCOMPARE(test_support::read_file(target).mid(100), test_support::read_file(folder.db_path()).mid(100));
    // The backup carries the time of the database's last change, not the time of the copying.
    QCOMPARE(QFileInfo(target).lastModified(), old_time);
    QCOMPARE(QFileInfo(target).permissions(), QFileInfo(folder.db_path()).permissions());
    // An existing target is replaced.
    test_support::write_file(target, "alt");
    // The target now holds three bytes of text, which must neither stop the backup nor survive in
    // it.
    maintenance_service::create_database_backup(target);
    // mid(100) leaves out the 100-byte file header of SQLite, where the counters lie, and compares
    // all the pages' content after it.
    QCOMPARE(test_support::read_file(target).mid(100), test_support::read_file(folder.db_path()).mid(100));
}

void TestMaintenanceService::backup_name_without_ending_kept() {
    test_support::DataFolder folder;
    const QString target = folder.temp_path(QStringLiteral("meine sicherung"));
    QCOMPARE(maintenance_service::create_database_backup(target), target);
    QVERIFY(QFileInfo::exists(target));
    // The name is taken as the caller gave it; no second file with an added ending may appear
    // beside it.
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".db")));
}

void TestMaintenanceService::backup_without_database() {
    test_support::DataFolder folder;
    // The data folder comes with a database file, so it is removed to reach the state before the
    // first import.
    QVERIFY(QFile::remove(folder.db_path()));
    const QString target = folder.temp_path(QStringLiteral("s.db"));
    QCOMPARE(friendly_message([&] { maintenance_service::create_database_backup(target); }),
             QStringLiteral("Es wurde noch keine lokale Datenbank gefunden. Bitte zuerst mindestens einen Import "
                            "durchführen."));
    // Opening the target before looking for the source would leave an empty file that looks like a
    // backup.
    QVERIFY(!QFileInfo::exists(target));
}

void TestMaintenanceService::backup_onto_database_itself() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-01"), -5);
    const QByteArray before = test_support::read_file(folder.db_path());
    // Source and target are the same file here. Emptying the target first would destroy the only
    // copy of the data.
    const QString message = friendly_message([&] { maintenance_service::create_database_backup(folder.db_path()); });
    // Only the fixed start is compared, as the text after the colon gives the particular reason.
    QVERIFY2(message.startsWith(QStringLiteral("Die Sicherung konnte nicht erstellt werden: ")), qPrintable(message));
    QCOMPARE(test_support::read_file(folder.db_path()), before);
}

void TestMaintenanceService::backup_without_permission() {
    test_support::DataFolder folder;
    const QString dir = folder.temp_path(QStringLiteral("gesperrt"));
    QVERIFY(QDir().mkpath(dir));
    // Declared outside the block, so the text outlives the lock and is compared when the lock
    // object is gone.
    QString message;
    {
        LockedFolder lock(dir);
        // Permissions do not bind every account, root for one. There the write would succeed and
        // the test would prove nothing.
        if (!lock.locked()) QSKIP("cannot make a folder unwritable here");
        message = friendly_message([&] { maintenance_service::create_database_backup(dir + QStringLiteral("/s.db")); });
    }
    QCOMPARE(message, QStringLiteral("Die Sicherungsdatei konnte nicht geschrieben werden. Bitte Zielordner oder "
                                     "Dateirechte prüfen."));
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/s.db")));
}

void TestMaintenanceService::restore_without_permission() {
    test_support::DataFolder folder;
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    // Booked after the backup, so the database differs from it and a restore that went through
    // would change the bytes compared below.
    book(QStringLiteral("2024-01-02"), -6);
    const QByteArray before = test_support::read_file(folder.db_path());
    QString message;
    {
        LockedFolder lock(folder.data_dir());
        if (!lock.locked()) QSKIP("cannot make a folder unwritable here");
        message = friendly_message([&] { maintenance_service::restore_database_from_backup(backup); });
    }
    QCOMPARE(message, QStringLiteral("Die lokale Datenbank konnte nicht überschrieben werden. Bitte schließen Sie "
                                     "andere geöffnete Instanzen der App."));
    QCOMPARE(test_support::read_file(folder.db_path()), before);
    // A restore that fails must also clear up after itself: neither a temporary file nor a kept
    // copy of the database stays behind.
    QCOMPARE(leftover_files(folder.data_dir()), QStringList{QStringLiteral("saldarium.db")});
}

void TestMaintenanceService::restore_round_trip() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-01"), -5);
    // The ending .bak is one of the four a restore accepts, and the backup writes to it without
    // changing it.
    const QString backup = folder.temp_path(QStringLiteral("stand.bak"));
    maintenance_service::create_database_backup(backup);
    // Differs from the time of the database and from today, so the check after the restore can
    // tell where the time came from.
    const QDateTime backup_time(QDate(2022, 2, 2), QTime(2, 2, 2));
    {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(backup_time, QFileDevice::FileModificationTime));
    }
    // The table holds one booking in the backup and three now. After the restore it must be back
    // at one.
    book(QStringLiteral("2024-01-02"), -6);
    book(QStringLiteral("2024-01-03"), -7);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 3);

    // The returned path is that of the live database, not of the backup that was read.
    QCOMPARE(maintenance_service::restore_database_from_backup(backup), folder.db_path());
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 1);
    // The restored database takes over the file time of the backup.
    QCOMPARE(QFileInfo(folder.db_path()).lastModified(), backup_time);
    // Besides the database only the one kept copy of the replaced file.
    QCOMPARE(leftover_files(folder.data_dir()), kept_and_database());
}

void TestMaintenanceService::restore_accepts_endings_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("db") << "sicherung.db";
    QTest::newRow("upper sqlite3") << "sicherung.SQLITE3";
    QTest::newRow("sqlite") << "sicherung.Sqlite";
    // Only the last ending counts: "sicherung.alt.bak" is accepted for its .bak, just as
    // "sicherung.db.txt" is refused further down for its .txt.
    QTest::newRow("bak") << "sicherung.alt.bak";
}

void TestMaintenanceService::restore_accepts_endings() {
    QFETCH(QString, name);
    test_support::DataFolder folder;
    const QString backup = folder.temp_path(name);
    maintenance_service::create_database_backup(backup);
    // The backup was taken without bookings. This one has to vanish, so a count of 0 proves that
    // the restore really replaced the data.
    book(QStringLiteral("2024-01-02"), -6);
    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 0);
}

void TestMaintenanceService::restore_refuses_endings_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("zip") << "sicherung.zip";
    QTest::newRow("no ending") << "sicherung";
    // The dot stands in the folder's name, so a search for the ending in the whole path would
    // wrongly find one.
    QTest::newRow("ending of a folder only") << "ordner.db/sicherung";
    QTest::newRow("dot file") << ".db";
    QTest::newRow("db not last") << "sicherung.db.txt";
}

void TestMaintenanceService::restore_refuses_endings() {
    QFETCH(QString, name);
    test_support::DataFolder folder;
    const QString backup = folder.temp_path(name);
    // Needed for the row with "ordner.db/sicherung", whose folder does not exist. For the other
    // rows the folder is there already and mkpath() simply succeeds.
    QVERIFY(QDir().mkpath(QFileInfo(backup).absolutePath()));
    // The copy is a real database, so the name alone can be the reason for the refusal.
    QVERIFY(QFile::copy(folder.db_path(), backup));
    book(QStringLiteral("2024-01-02"), -6);
    const QByteArray before = test_support::read_file(folder.db_path());
    QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(backup); }), WRONG_ENDING);
    QCOMPARE(test_support::read_file(folder.db_path()), before);
}

void TestMaintenanceService::restore_missing_file() {
    test_support::DataFolder folder;
    QCOMPARE(friendly_message([&] {
                 maintenance_service::restore_database_from_backup(folder.temp_path(QStringLiteral("fehlt.db")));
             }),
             QStringLiteral("Die ausgewählte Sicherungsdatei wurde nicht gefunden."));
}

void TestMaintenanceService::restore_refuses_non_database_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Das ist keine Datenbank, nur Text.\n");
    // SQLite opens a file of zero length as a new, empty database. Without a check of its own,
    // restoring it would wipe the data.
    QTest::newRow("empty") << QByteArray();
    // The length is given because the text contains a null byte. Without it the array would end
    // there, with 15 bytes instead of 16.
    QTest::newRow("header only") << QByteArray("SQLite format 3\0", 16);
    QByteArray damaged("SQLite format 3\0", 16);
    // Gives 16 + 4096 = 4112 bytes that begin like a database and continue as rubbish, so looking
    // at the first 16 bytes is not enough to refuse it.
    damaged.append(QByteArray(4096, '\x7f'));
    QTest::newRow("damaged after header") << damaged;
}

void TestMaintenanceService::restore_refuses_non_database() {
    QFETCH(QByteArray, content);
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-02"), -6);
    const QString backup = folder.temp_path(QStringLiteral("falsch.db"));
    test_support::write_file(backup, content);
    const QByteArray before = test_support::read_file(folder.db_path());
    // The row counts are taken besides the bytes: they show that the tables can still be read
    // after the refusal.
    const auto counts = test_support::table_counts();
    QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(backup); }), NOT_A_DATABASE);
    QCOMPARE(test_support::read_file(folder.db_path()), before);
    QCOMPARE(test_support::table_counts(), counts);
    QCOMPARE(leftover_files(folder.data_dir()), QStringList{QStringLiteral("saldarium.db")});
}

void TestMaintenanceService::restore_database_itself() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-02"), -6);
    const QByteArray before = test_support::read_file(folder.db_path());
    // The file is at once the source and the file to be replaced; it must come out of the refusal
    // byte for byte the same.
    const QString message =
        friendly_message([&] { maintenance_service::restore_database_from_backup(folder.db_path()); });
    QVERIFY2(message.startsWith(QStringLiteral("Die Sicherung konnte nicht wiederhergestellt werden: ")),
             qPrintable(message));
    QCOMPARE(test_support::read_file(folder.db_path()), before);
}

void TestMaintenanceService::restore_creates_missing_data_folder() {
    QString backup;
    // The backup lies in a folder of its own, declared outside the block, so it outlasts the data
    // folder it was taken from.
    QTemporaryDir keep;
    {
        test_support::DataFolder source;
        book(QStringLiteral("2024-01-02"), -6);
        backup = QDir(keep.path()).filePath(QStringLiteral("quelle.sqlite"));
        maintenance_service::create_database_backup(backup);
    }
    // Built without its data folder, as the next check confirms, like a computer on which the
    // application has not run yet.
    test_support::DataFolder empty(false);
    QVERIFY(!QFileInfo::exists(empty.data_dir()));
    QCOMPARE(maintenance_service::restore_database_from_backup(backup), empty.db_path());
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 1);
}

void TestMaintenanceService::open_data_directory_passes_path_as_argument() {
#ifdef Q_OS_WIN
    QSKIP("needs a stand-in xdg-open shell script found on PATH, a Unix opener");
#endif
    // A stand-in opener records its arguments; a folder name with blanks and quotes must
    // arrive as one argument.
    QTemporaryDir bin;
    const QString record = QDir(bin.path()).filePath(QStringLiteral("args.txt"));
    const QString script = QDir(bin.path()).filePath(QStringLiteral("xdg-open"));
    // The script writes the number of its arguments and then the first one, each on its own line.
    // QString::arg() replaces only %1, a percent sign with a digit, and leaves the %s for the
    // shell's printf.
    test_support::write_file(script,
                             QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(record).toUtf8());
    // Without the right to execute, the search through PATH would pass over the script.
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray old_path = qgetenv("PATH");
    // The script's folder comes first, so it is found before an installed xdg-open.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");

    QTemporaryDir odd;
    // A shell would break the name at its blanks, drop the quotes and expand $HOME. It arrives
    // whole only if it is handed over without one.
    const QString root = QDir(odd.path()).filePath(QStringLiteral("Daten 'mit' \"Zeichen\" $HOME"));
    QVERIFY(QDir().mkpath(root));
    qputenv("LOCALAPPDATA", QFile::encodeName(root));
    maintenance_service::open_data_directory();
    // The opener runs as a separate process, so its result is awaited for up to 10 seconds. The
    // size is checked as well because the shell creates the file before printf writes to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record) && QFileInfo(record).size() > 0, 10000);
    qputenv("PATH", old_path);

    const QStringList lines = QString::fromUtf8(test_support::read_file(record)).split(QLatin1Char('\n'));
    // The argument count must be 1. value() gives an empty string for a missing line, so a short
    // record fails the comparison instead of ending the program.
    QCOMPARE(lines.value(0), QStringLiteral("1"));
    // Offscreen has no desktop services, so the fallback opener got the plain folder path.
    QCOMPARE(lines.value(1), config::get_data_dir());
}

// The tests defined below this line run as well, since Qt Test finds them through the slots
// declared in the class.
QTEST_MAIN(TestMaintenanceService)
#include "test_maintenance_service.moc"

void TestMaintenanceService::restore_ignores_journal_of_old_database() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-01"), -5);
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    // The many rows spread the table over more pages than the small cache set below can hold.
    for (int i = 0; i < 300; ++i) book(QStringLiteral("2024-02-01"), -1.0 - i);

    // Freeze the state of a write that crashed half-way: the database file
    // with the pages already written, and its journal.
    const QString crashed = folder.temp_path(QStringLiteral("crashed"));
    QVERIFY(QDir().mkpath(crashed));
    {
        auto conn = database::get_connection();
        // With room for only two pages SQLite has to write changed pages to the database file
        // before the commit. With a large cache the file would still be untouched and the crash
        // would leave nothing to repair.
        conn.execute_script(QStringLiteral("PRAGMA cache_size = 2"));
        // Each purpose becomes a number padded with zeros to 500 digits, so the rows grow and
        // nearly the whole table is rewritten.
        conn.execute(QStringLiteral("UPDATE transactions SET purpose = printf('%0500d', id)"));
        // An existing journal shows that the update is not committed. Both files must be copied
        // now, within the block, because the end of the transaction would take the journal away.
        QVERIFY(QFileInfo::exists(folder.db_path() + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(folder.db_path(), crashed + QStringLiteral("/saldarium.db")));
        QVERIFY(QFile::copy(folder.db_path() + QStringLiteral("-journal"),
                            crashed + QStringLiteral("/saldarium.db-journal")));
    }
    // QFile::copy() does not overwrite, so the database goes first and the half-written pair then
    // takes its place.
    QVERIFY(QFile::remove(folder.db_path()));
    QVERIFY(QFile::copy(crashed + QStringLiteral("/saldarium.db"), folder.db_path()));
    QVERIFY(
        QFile::copy(crashed + QStringLiteral("/saldarium.db-journal"), folder.db_path() + QStringLiteral("-journal")));

    // To SQLite the journal now looks like one left by a crash. If it stayed, the next connection
    // would roll its old pages into the restored database and damage it.
    maintenance_service::restore_database_from_backup(backup);
    QVERIFY(!QFileInfo::exists(folder.db_path() + QStringLiteral("-journal")));
    QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString(), QStringLiteral("ok"));
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 1);
    // Taken through SQLite's backup, the restored file holds the backup's data, not its exact pages.
    QCOMPARE(harden::content(folder.db_path()), harden::content(backup));
}

void TestMaintenanceService::restore_removes_copies_of_interrupted_restores() {
    test_support::DataFolder folder;
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    // Stands for the half-written file of an earlier restore that was cut off. The next restore
    // has to delete it, although it did not create it.
    test_support::write_file(QDir(folder.data_dir()).filePath(QStringLiteral(".saldarium_restore_alt.tmp")), "halb");
    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(leftover_files(folder.data_dir()), kept_and_database());
}

void TestMaintenanceService::restore_refused_while_database_is_locked() {
    test_support::DataFolder folder;
    const QString backup = folder.temp_path(QStringLiteral("stand.db"));
    maintenance_service::create_database_backup(backup);
    book(QStringLiteral("2024-01-01"), -5);
    const QByteArray before = test_support::read_file(folder.db_path());
    database::Connection other(folder.db_path(), false);
    // BEGIN IMMEDIATE takes the write lock at once, without a change to any row, so the bytes of
    // the file stay as they were read above.
    other.execute_script(QStringLiteral("BEGIN IMMEDIATE"));  // another program is writing
    const QString message = friendly_message([&] { maintenance_service::restore_database_from_backup(backup); });
    QCOMPARE(message, QStringLiteral("Die lokale Datenbank konnte nicht überschrieben werden. "
                                     "Bitte schließen Sie andere geöffnete Instanzen der App."));
    QCOMPARE(test_support::read_file(folder.db_path()), before);
    // Only names with .tmp are looked at, so this check says nothing about other files beside the
    // database.
    QCOMPARE(leftover_files(folder.data_dir()).filter(QStringLiteral(".tmp")), QStringList());
}
