// A restore replaces the user's database only with a sound Saldarium file:
// foreign databases are refused, triggers and views from elsewhere removed,
// old files migrated first, the replaced file kept, and the file mode and a
// linked database file respected.
#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "app/reporting.h"
#include "harden_support.h"
#include "support/friendly_errors.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using test_support::DataFolder;

namespace {

using maintenance_errors::friendly_message;

// Opening part of the refusal for a file that is a database but lacks what the program needs. The
// data rows supply the ending with its full stop, so the first row expects this text followed by
// "Kategorien, Importen und Buchungen."
const QString NOT_OURS =
    QStringLiteral("Die ausgewählte Datei ist keine Datensicherung von Saldarium. Es fehlen Angaben zu ");

// A database file at `path` made only by the given statements.
void make_database(const QString& path, const QString& script) {
    // Serves new files and existing ones alike: backup_with runs its extra statements on a
    // finished backup through it. The connection is local, so it is gone before the caller hands
    // the file to a restore.
    database::Connection conn(path, false);
    conn.execute_script(script);
}

// A backup of the current data folder with extra statements run on the copy.
QString backup_with(const DataFolder& folder, const QString& name, const QString& script) {
    // The backup holds the bookings present at this moment. Tests that import again afterwards
    // therefore have a database that differs from the backup, and can tell by the count whether
    // the restore took place.
    const QString backup = folder.temp_path(name);
    maintenance_service::create_database_backup(backup);
    if (!script.isEmpty()) make_database(backup, script);
    return backup;
}

// The name is handed to the statement as text as well, so files of different names don't get the
// same input. Sums such as 4 + 3 = 7 further down need this: bookings of a second file taken for
// duplicates of the first would be missing from the count.
void import_rows(const DataFolder& folder, const QString& name, int rows) {
    const QString file = folder.temp_path(name);
    harden::write_statement(file, rows, name, QStringLiteral("Girokonto"));
    import_service::import_csv(file);
}

// Reads the current database, not a file of the caller's choice. The query sets no order, so
// callers should test only for an empty list or for a name it contains.
QStringList schema_objects(const QString& type) {
    QStringList names;
    for (const auto& row :
         database::fetch_all(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"), {type})) {
        names << row.at(0).toString();
    }
    return names;
}

// TOTAL gives 0.0 for a table without rows, where SUM would give NULL, so the result is a number
// in either case.
double booking_sum() {
    return database::fetch_one(QStringLiteral("SELECT TOTAL(amount) FROM transactions"))->at(0).toDouble();
}

// The mode a new file gets in `folder` from the user's settings.
QFile::Permissions normal_mode(const QString& folder) {
    // Measured with a real file because the mode depends on the process's umask, which a fixed
    // value would not follow. The probe is removed again so that it doesn't stay behind in the
    // data folder.
    const QString probe = QDir(folder).filePath(QStringLiteral("probe.tmp"));
    test_support::write_file(probe, "x");
    const QFile::Permissions mode = QFileInfo(probe).permissions();
    QFile::remove(probe);
    return mode;
}

// An older program version: no accounts, budgets or split parts yet, and
// categories and rules without their later columns.
const char* const OLD_SCHEMA = R"SQL(
CREATE TABLE imports (id INTEGER PRIMARY KEY AUTOINCREMENT, imported_at TEXT NOT NULL, file_name TEXT NOT NULL,
    file_hash TEXT NOT NULL, row_count INTEGER NOT NULL DEFAULT 0, imported_count INTEGER NOT NULL DEFAULT 0,
    duplicate_count INTEGER NOT NULL DEFAULT 0);
CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK(kind IN ('income','expense','neutral')), active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE rules (id INTEGER PRIMARY KEY AUTOINCREMENT, active INTEGER NOT NULL DEFAULT 1, field_name TEXT NOT NULL,
    operator TEXT NOT NULL, pattern TEXT NOT NULL, category_id INTEGER NOT NULL REFERENCES categories(id),
    priority INTEGER NOT NULL DEFAULT 100);
CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, import_id INTEGER NOT NULL REFERENCES imports(id),
    booking_date TEXT, value_date TEXT, party_name TEXT, party_iban TEXT, party_bic TEXT, booking_text TEXT,
    purpose TEXT, amount REAL NOT NULL, currency TEXT, balance_after REAL, category_id INTEGER REFERENCES categories(id),
    manual_changed INTEGER NOT NULL DEFAULT 0, duplicate_hash TEXT NOT NULL, raw_json TEXT,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
INSERT INTO categories (name, kind) VALUES ('Lebensmittel', 'expense');
INSERT INTO imports (imported_at, file_name, file_hash, row_count, imported_count) VALUES ('2023-05-01T10:00:00', 'alt.csv', 'h', 2, 2);
INSERT INTO transactions (import_id, booking_date, value_date, party_name, amount, currency, category_id, duplicate_hash)
    VALUES (1, '2023-04-03', '2023-04-03', 'REWE', -12.5, 'EUR', 1, 'a'),
           (1, '2023-04-04', '2023-04-04', 'EDEKA', -7.25, 'EUR', 1, 'b');
)SQL";

}  // namespace

// Each test builds its own DataFolder and fills it itself, so none relies on bookings or files of
// another. Qt Test calls a slot ending in _data first and then runs the slot of the same name once
// for each row it added.
class RestoreValidationTest : public QObject {
    Q_OBJECT

private slots:
    void refuses_foreign_databases_data();
    void refuses_foreign_databases();
    void removes_foreign_triggers_and_views();
    void migrates_an_old_schema();
    void restored_file_gets_the_normal_mode_data();
    void restored_file_gets_the_normal_mode();
    void restores_into_a_linked_database_file();
    void keeps_the_replaced_database();
    void refuses_a_fifo();
};

void RestoreValidationTest::refuses_foreign_databases_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("missing");
    // All three required tables are absent, so the message has to list all three and not stop at
    // the first.
    QTest::newRow("another program")
        << QStringLiteral(
               "CREATE TABLE kunden (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO kunden VALUES (1, 'Meier');")
        << QStringLiteral("Kategorien, Importen und Buchungen.");
    // Settings and rules are absent here too, yet only the bookings are expected in the message: a
    // file is not refused for lacking those two tables.
    QTest::newRow("bookings table missing")
        << QStringLiteral(
               "CREATE TABLE imports (id INTEGER PRIMARY KEY, imported_at TEXT, file_name TEXT, file_hash TEXT, "
               "row_count INTEGER, imported_count INTEGER, duplicate_count INTEGER);"
               "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT, kind TEXT, active INTEGER);")
        << QStringLiteral("Buchungen.");
    // The column has to go from the table, from the INSERT's column list and from its values
    // together; otherwise the script itself would fail before any restore is tried. The
    // replacements match the text of OLD_SCHEMA exactly. If its wording or spacing changes, they
    // do nothing and the file stays a valid old database, which a restore accepts.
    QTest::newRow("column no migration adds")
        << QString::fromLatin1(OLD_SCHEMA)
               .replace(QStringLiteral("file_hash TEXT NOT NULL, row_count"), QStringLiteral("row_count"))
               .replace(QStringLiteral("file_name, file_hash, row_count"), QStringLiteral("file_name, row_count"))
               .replace(QStringLiteral("'alt.csv', 'h', 2, 2"), QStringLiteral("'alt.csv', 2, 2"))
        << QStringLiteral("Importen.");
    // The view offers the right name and the right columns, key and value, so a check of names
    // alone would accept it. The refusal has to come from its being a view; the rest of the file
    // is the old schema that migrates_an_old_schema restores successfully.
    QTest::newRow("view in place of a table")
        << QString::fromLatin1(OLD_SCHEMA)
               .replace(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"),
                        QStringLiteral("CREATE VIEW settings AS SELECT name AS key, kind AS value FROM categories;"))
        << QStringLiteral("Einstellungen.");
}

void RestoreValidationTest::refuses_foreign_databases() {
    QFETCH(QString, script);
    QFETCH(QString, missing);
    DataFolder folder;
    import_rows(folder, QStringLiteral("bestand.csv"), 5);
    const QString foreign = folder.temp_path(QStringLiteral("fremd.db"));
    make_database(foreign, script);
    // The raw bytes are compared rather than the bookings, so even a rewrite of the file with
    // equal content would count as a change.
    const QByteArray before = test_support::read_file(folder.db_path());

    QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(foreign); }), NOT_OURS + missing);
    // Nothing changed, nothing left behind, and the next start still works.
    QCOMPARE(test_support::read_file(folder.db_path()), before);
    // Hidden files are listed as well, so a leftover working copy or journal would show. A refused
    // restore also must not leave a kept copy, since nothing was replaced.
    QCOMPARE(QDir(folder.data_dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("saldarium.db")});
    database::init_db();
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 5);
}

void RestoreValidationTest::removes_foreign_triggers_and_views() {
    DataFolder folder;
    import_rows(folder, QStringLiteral("gesichert.csv"), 4);
    // The statements run on the copy only; the user's own database never has these objects. In SQL
    // a doubled quote inside a quoted name stands for one quote, so the second trigger's name
    // contains a quote followed by a DROP TABLE. Code that removes it by name must double that
    // quote again, or the name would end early and the rest would run as a statement.
    const QString backup = backup_with(
        folder, QStringLiteral("mit_triggern.db"),
        QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON transactions BEGIN DELETE FROM transactions; END;"
                       "CREATE TRIGGER \"b\u00f6se\"\"; DROP TABLE transactions; --\" AFTER UPDATE ON categories "
                       "BEGIN DELETE FROM categories; END;"
                       "CREATE VIEW alle AS SELECT * FROM transactions;"));

    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(schema_objects(QStringLiteral("trigger")), QStringList());
    QCOMPARE(schema_objects(QStringLiteral("view")), QStringList());
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    // The next start and import work on the restored data, and nothing deletes it.
    database::init_db();
    // Counted after the restore and the start, so the later comparison shows only what the import
    // does to the categories.
    const qint64 categories = test_support::count_rows(QStringLiteral("categories"));
    import_rows(folder, QStringLiteral("danach.csv"), 3);
    // 4 restored and 3 imported bookings. With the wipe trigger still in place, the inserts would
    // have emptied the table.
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 7);
    QCOMPARE(test_support::count_rows(QStringLiteral("categories")), categories);
}

void RestoreValidationTest::migrates_an_old_schema() {
    DataFolder folder;
    const QString old = folder.temp_path(QStringLiteral("alte_version.sqlite"));
    make_database(old, QString::fromLatin1(OLD_SCHEMA));

    maintenance_service::restore_database_from_backup(old);
    // Already on the current schema before anything reads it: no restart needed.
    const auto columns = database::fetch_all(QStringLiteral("PRAGMA table_info(transactions)"));
    // OLD_SCHEMA has no account_id in its bookings, so the column can only come from the
    // migration. No init_db call stands between the restore and this query, which proves that the
    // restore itself migrated.
    QVERIFY(std::any_of(columns.begin(), columns.end(), [](const database::Row& r) {
        return r.value(QStringLiteral("name")) == QStringLiteral("account_id");
    }));
    QVERIFY(schema_objects(QStringLiteral("table")).contains(QStringLiteral("transaction_splits")));
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 2);
    // -12.5 and -7.25 from the two old bookings. Both have an exact binary form, so the sum
    // carries no rounding error.
    QCOMPARE(booking_sum(), -19.75);
    // Reading through the reports shows that the program's own queries run on the migrated file,
    // not just that the new names exist.
    const auto rows = reporting::list_transactions();
    QCOMPARE(rows.size(), size_t(2));
    const auto summary = reporting::category_summary(std::nullopt, std::nullopt, 1);
    QVERIFY(!summary.empty());
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
}

void RestoreValidationTest::restored_file_gets_the_normal_mode_data() {
    QTest::addColumn<int>("source_mode");
    QTest::newRow("read-only backup") << 0444;
    QTest::newRow("world-writable backup") << 0666;
}

void RestoreValidationTest::restored_file_gets_the_normal_mode() {
    QFETCH(int, source_mode);
    DataFolder folder;
    import_rows(folder, QStringLiteral("gesichert.csv"), 3);
    const QString backup = backup_with(folder, QStringLiteral("stand.db"), QString());
    import_rows(folder, QStringLiteral("danach.csv"), 2);
    const QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Only the question whether any write bit is set matters: 0444 & 0222 is 0 and gives read for
    // all, 0666 & 0222 is not 0 and gives read and write for all. A further row with a mode such
    // as 0640 would not be set as written.
    QVERIFY(QFile::setPermissions(backup, (source_mode & 0222) ? read | write : read));

    maintenance_service::restore_database_from_backup(backup);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 3);
    // Both sides come from QFileInfo, so they carry the same kinds of flags. Neither the missing
    // write bits nor the excess ones of the backup may reach the database.
    QCOMPARE(QFileInfo(folder.db_path()).permissions(), normal_mode(folder.data_dir()));
    // Still writable for the user: the next import works.
    import_rows(folder, QStringLiteral("spaeter.csv"), 1);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 4);
}

void RestoreValidationTest::restores_into_a_linked_database_file() {
    DataFolder folder;
    import_rows(folder, QStringLiteral("gesichert.csv"), 3);
    const QString backup = backup_with(folder, QStringLiteral("stand.db"), QString());
    import_rows(folder, QStringLiteral("danach.csv"), 2);
    // The database lives elsewhere; the data folder holds a link to it.
    const QString real = folder.temp_path(QStringLiteral("woanders/saldarium.db"));
    // The rename needs the target folder to exist, and the link needs the old path to be free, so
    // these three steps must stay in this order.
    QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
    QVERIFY(QFile::rename(folder.db_path(), real));
    QVERIFY(QFile::link(real, folder.db_path()));

    maintenance_service::restore_database_from_backup(backup);
    // Putting a new file over the link's path would leave a plain file here and the old 5 bookings
    // in the real one. The link must survive and the new content must arrive behind it.
    QVERIFY(QFileInfo(folder.db_path()).isSymLink());
    QCOMPARE(QFileInfo(folder.db_path()).symLinkTarget(), real);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 3);
    QCOMPARE(harden::integrity_check(real), QStringLiteral("ok"));
}

void RestoreValidationTest::keeps_the_replaced_database() {
    DataFolder folder;
    import_rows(folder, QStringLiteral("gesichert.csv"), 3);
    const QString backup = backup_with(folder, QStringLiteral("stand.db"), QString());
    import_rows(folder, QStringLiteral("danach.csv"), 2);
    // State with all 5 bookings, which the backup of 3 does not hold; only the kept file can bring
    // it back.
    const QString before = harden::fingerprint();

    QString kept;
    maintenance_service::restore_database_from_backup(backup, &kept);
    QCOMPARE(QFileInfo(kept).absolutePath(), folder.data_dir());
    // Only the start is compared because the clock is not fixed in this test and the rest of the
    // name depends on the time of the restore.
    QVERIFY(QFileInfo(kept).fileName().startsWith(QLatin1String("saldarium.vor-wiederherstellung.")));
    QCOMPARE(harden::integrity_check(kept), QStringLiteral("ok"));
    // The kept copy is itself a backup that restores the state before.
    QString kept_again;
    maintenance_service::restore_database_from_backup(kept, &kept_again);
    QCOMPARE(harden::fingerprint(), before);
    // Going back kept the restored state too, under a name of its own.
    QVERIFY(kept_again != kept);
    QStringList expected = {QStringLiteral("saldarium.db"), QFileInfo(kept).fileName(),
                            QFileInfo(kept_again).fileName()};
    // The folder listing comes sorted by name and the lists are compared position by position, so
    // the expected names need the same order. Exactly three files may exist: the database and one
    // kept file for each restore.
    expected.sort();
    QCOMPARE(QDir(folder.data_dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void RestoreValidationTest::refuses_a_fifo() {
    DataFolder folder;
    const QString fifo = folder.temp_path(QStringLiteral("leitung.db"));
#if defined(Q_OS_UNIX)
    // Opening a pipe for reading normally waits until somebody writes to it, and nobody does here.
    // The restore must recognise the file type beforehand, or this test would hang instead of
    // failing.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#else
    QSKIP("named pipes as files exist on Unix only");
#endif
    QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(fifo); }),
             QStringLiteral("Die ausgewählte Datei ist keine gültige Datenbank-Sicherung."));
}

// The guiless main creates no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(RestoreValidationTest)
#include "test_restore_validation.moc"
