// Writing onto a full disk: a backup or export that cannot be written whole
// fails with a German message, leaves no partial file and keeps an older file
// of the same name as it was.
#include "app/database.h"
#include "app/export_service.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "full_disk_support.h"
#include "harden_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

using test_support::DataFolder;

namespace {

// Compared as part of whole messages, so it must match the wording of the backup and export errors
// character for character.
const QString DISK_FULL = QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz frei.");

// Adds one run and the given number of bookings that belong to it. The run comes first because its
// id is passed to the bookings, and the commit completes both before the connection goes out of
// scope.
void fill_database(int bookings) {
    database::Connection conn = database::get_connection();
    const qint64 run = harden::insert_run(conn, QStringLiteral("bestand.csv"), bookings);
    harden::insert_bookings(conn, run, bookings, QStringLiteral("v-"));
    conn.commit();
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
// also be noticed.
QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

using Export = std::function<QString(const QString&)>;

}  // namespace

// Lets a std::function travel through a test table column and QFETCH. The macro has to stand at
// global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Export)

class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase skips every test of the class. On Unix the bench program must exist
    // before the tests start.
    void initTestCase() {
#if !defined(Q_OS_UNIX)
        QSKIP("a full disk is imitated with a file size limit, which exists on Unix only");
#endif
        QVERIFY(QFileInfo::exists(QStringLiteral(SALDARIUM_BENCH_EXE)));
    }
    void backup_keeps_the_older_file();
    void exports_keep_the_older_file_data();
    void exports_keep_the_older_file();
    void import_names_the_full_disk();
};

// The import's message names the cause in German; SQLite's text follows under its own heading.
void FullDiskTest::import_names_the_full_disk() {
    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 20, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    // Taken after the first import, so the comparison at the end covers existing bookings and not
    // just an empty database.
    const QString before = harden::fingerprint();
    const QString statement = folder.temp_path(QStringLiteral("gross.csv"));
    harden::write_statement(statement, 20000, QStringLiteral("Neu"), QStringLiteral("Girokonto"));
    QString message;
    {
        // The limit leaves 64 KiB of growth above the present database size, too little for 20000
        // rows. The block ends before the checks so that they run without the limit.
        const full_disk::FileSizeLimit limit(harden::file_size(folder.db_path()) + 64 * 1024);
        try {
            import_service::import_csv(statement);
        } catch (const import_service::ImportErrorFriendly& error) {
            message = error.message();
        }
    }
    // If nothing is thrown, message stays empty and this check fails. Only the start is compared,
    // since the technical text after it comes from SQLite.
    QVERIFY2(message.startsWith(import_service::DISK_FULL_MESSAGE + QStringLiteral("\nTechnische Angabe: ")),
             qPrintable(message));
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), before);
    // After the failed import the start-up initialisation must still go through.
    database::init_db_at_start().finish();
}

void FullDiskTest::backup_keeps_the_older_file() {
    DataFolder folder;
    const QString target_dir = folder.temp_path(QStringLiteral("sicherungen"));
    const QString target = QDir(target_dir).filePath(QStringLiteral("saldarium_backup.db"));
    maintenance_service::create_database_backup(target);  // the older, good backup
    const QByteArray older = test_support::read_file(target);
    // Filled only after the first backup, so old and new backup differ and the new one needs far
    // more room.
    fill_database(6000);
    // Makes sure the database is well above the 256 KiB limit below; a smaller one might fit and
    // the failure would not occur.
    QVERIFY(QFileInfo(folder.db_path()).size() > 1024 * 1024);

    // The limit applies to a child process, so the failure is seen through its exit code and
    // output while the test itself can go on writing.
    const full_disk::ChildResult result = full_disk::run_bench_limited({QStringLiteral("backup"), target}, 256 * 1024);
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.output, QStringLiteral("Die Sicherung konnte nicht erstellt werden: ") + DISK_FULL);
    QCOMPARE(test_support::read_file(target), older);
    QCOMPARE(harden::integrity_check(target), QStringLiteral("ok"));
    QCOMPARE(files_in(target_dir), QStringList{QStringLiteral("saldarium_backup.db")});

    // With room enough the same backup is written whole.
    const full_disk::ChildResult whole =
        full_disk::run_bench_limited({QStringLiteral("backup"), target}, 64 * 1024 * 1024);
    QCOMPARE(whole.exit_code, 0);
    QCOMPARE(harden::integrity_check(target), QStringLiteral("ok"));
    database::Connection copy(target, false);
    // The older backup was made before the bookings were added, so 6000 rows show that it has
    // really been replaced.
    QCOMPARE(copy.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions"))->at(0).toInt(), 6000);
}

// Each row pairs a file name with a function that writes to a given path. The lambdas are wrapped
// in Export because the streamed type must be the column's type.
void FullDiskTest::exports_keep_the_older_file_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Export>("write");
    QTest::newRow("Excel report") << QStringLiteral("bericht.xlsx") << Export([](const QString& path) {
        return export_service::export_summary_to_excel(path, std::nullopt, std::nullopt, 3, std::nullopt);
    });
    QTest::newRow("PDF report") << QStringLiteral("bericht.pdf") << Export([](const QString& path) {
        return export_service::export_summary_to_pdf(path, std::nullopt, std::nullopt, QStringLiteral("bar"),
                                                     QStringLiteral("all"), std::nullopt, 3, std::nullopt);
    });
    // The category and account lists are fetched inside the lambda, so they are read when the test
    // runs, after its DataFolder has been set up, and not while the table is built.
    QTest::newRow("template") << QStringLiteral("vorlage.xlsx") << Export([](const QString& path) {
        return export_service::export_manual_bookings_template(path, export_service::template_category_paths(),
                                                               export_service::template_account_names());
    });
}

void FullDiskTest::exports_keep_the_older_file() {
    QFETCH(QString, name);
    QFETCH(Export, write);
    DataFolder folder;
    fill_database(3000);
    const QString target_dir = folder.temp_path(QStringLiteral("exporte"));
    QVERIFY(QDir().mkpath(target_dir));
    const QString target = QDir(target_dir).filePath(name);
    test_support::write_file(target, "die Datei von gestern");

    // Stays in place if write throws nothing, so the comparison then fails with a readable text.
    QString message = QStringLiteral("<kein Fehler>");
    {
        // Here the limit acts on the test process itself, so it is kept to this block; the older
        // file's 21 bytes are written before it.
        full_disk::FileSizeLimit limit(4096);
        try {
            write(target);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    QCOMPARE(message, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(target), DISK_FULL));
    QCOMPARE(test_support::read_file(target), QByteArray("die Datei von gestern"));
    // The target must be the only file left, which rules out a partial file under another name.
    QCOMPARE(files_in(target_dir), QStringList{name});

    // With room enough it is written and replaces the old file.
    QCOMPARE(write(target), target);
    // More than 4096 bytes confirms that the limit above was truly too small for this export, and
    // that the short old text is gone.
    QVERIFY(QFileInfo(target).size() > 4096);
    QCOMPARE(files_in(target_dir), QStringList{name});
}

QTEST_MAIN(FullDiskTest)
#include "test_full_disk.moc"
