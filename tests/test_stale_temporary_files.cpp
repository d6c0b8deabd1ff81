// A backup, an Excel export or a restore killed halfway leaves its hidden
// temporary file behind; the next start and the next write remove it, and
// never a file of the same look that no writer of ours claimed.
#include "app/database.h"
#include "app/export_service.h"
#include "app/maintenance_service.h"
#include "app/temporary_files.h"
#include "harden_support.h"
#include "support/stored_runs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using test_support::DataFolder;

namespace {

// High enough that the child is still writing when its temporary file passes the 256 KiB at which
// killed_writer kills it. With few bookings the writer could finish first, and the check on
// `killed` would fail.
const int BOOKINGS = 100000;

enum class Writer { Backup, Excel, Restore };
enum class Cleanup { Start, NextWrite };

// Hidden files in `folder` with our temporary naming.
QStringList temporary_files_in(const QString& folder) {
    // The Hidden flag is needed because a name that starts with a dot counts as hidden on Unix,
    // and entryList leaves such files out by default.
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (temporary_files::is_own_temporary_name(name)) found << name;
    }
    return found;
}

// Gives -1 when the folder holds no such file, so a missing file stays apart from an empty one of
// size 0, and neither reaches the threshold of the kill.
qint64 largest_temporary_file(const QString& folder) {
    qint64 largest = -1;
    for (const QString& name : temporary_files_in(folder))
        largest = std::max(largest, harden::file_size(QDir(folder).filePath(name)));
    return largest;
}

}  // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Cleanup)

class StaleTemporaryFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killed_writer_data();
    void killed_writer();
    void running_writer_keeps_its_file();
};

void StaleTemporaryFilesTest::initTestCase() {
#ifdef Q_OS_WIN
    QSKIP("kills the child the way SIGKILL does");
#endif
    // Fails once here, before any rows run, when the program that killed_writer starts as its
    // child has not been built.
    QVERIFY(QFileInfo::exists(QStringLiteral(SALDARIUM_BENCH_EXE)));
}

void StaleTemporaryFilesTest::killed_writer_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Cleanup>("cleanup");
    QTest::newRow("backup, next start") << Writer::Backup << Cleanup::Start;
    QTest::newRow("backup, next backup") << Writer::Backup << Cleanup::NextWrite;
    QTest::newRow("Excel export, next start") << Writer::Excel << Cleanup::Start;
    QTest::newRow("Excel export, next export") << Writer::Excel << Cleanup::NextWrite;
    QTest::newRow("restore, next start") << Writer::Restore << Cleanup::Start;
    QTest::newRow("restore, next restore") << Writer::Restore << Cleanup::NextWrite;
}

void StaleTemporaryFilesTest::killed_writer() {
    QFETCH(Writer, writer);
    QFETCH(Cleanup, cleanup);
    DataFolder folder;
    stored_runs::add(QStringLiteral("bestand.csv"), BOOKINGS, QStringLiteral("b-"));
    // Taken before any writer runs. The same value is asked for at the end, so neither the killed
    // writer nor the cleanup may change the stored bookings.
    const QString committed = harden::fingerprint();
    const QString target_dir = folder.temp_path(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target_dir));
    const QString backup = QDir(target_dir).filePath(QStringLiteral("stand.db"));
    // The restore needs a finished backup to read from, so this one is made in the test process
    // before the child starts.
    if (writer == Writer::Restore) maintenance_service::create_database_backup(backup);
    // Of the same look, but no writer of ours claimed it.
    const QString foreign = QDir(target_dir).filePath(QStringLiteral(".fremd.xlsx.0123456789ab.tmp"));
    // It holds 13 bytes, so although it lies in the watched folder and matches the naming, it
    // cannot trigger the kill at 262144 bytes.
    test_support::write_file(foreign, "nicht von uns");

    QStringList args;
    QString watched = target_dir;
    switch (writer) {
    case Writer::Backup:
        args = {QStringLiteral("backup"), QDir(target_dir).filePath(QStringLiteral("neu.db"))};
        break;
    case Writer::Excel:
        args = {QStringLiteral("export-excel"), QDir(target_dir).filePath(QStringLiteral("bericht.xlsx"))};
        break;
    case Writer::Restore:
        args = {QStringLiteral("restore-run"), backup};
        // A restore writes its temporary file beside the live database and not beside the backup
        // it reads, so the data folder is the one to watch.
        watched = folder.data_dir();
        break;
    }
    QProcess child;
    harden::start_bench(child, args);
    // The size decides the moment, not a delay, so the kill lands in the middle of the writing on
    // fast and slow machines alike. The number handed to the condition is not used.
    const bool killed = harden::kill_when(child, [&](qint64) { return largest_temporary_file(watched) >= 256 * 1024; });
    QVERIFY2(killed, "the writer ended before it had written much");
    const QStringList left = temporary_files_in(watched);
    QVERIFY(!left.isEmpty());

    if (cleanup == Cleanup::Start) {
        temporary_files::remove_stale();  // what the start does first
        database::init_db_at_start().finish();
    } else if (writer == Writer::Backup) {
        // The next write goes to the same target name as the killed one, and has to clear the
        // leftover without a start in between.
        maintenance_service::create_database_backup(QDir(target_dir).filePath(QStringLiteral("neu.db")));
    } else if (writer == Writer::Excel) {
        export_service::export_summary_to_excel(QDir(target_dir).filePath(QStringLiteral("bericht.xlsx")));
    } else {
        maintenance_service::restore_database_from_backup(backup);
    }
    // In the target folder the unclaimed file must be the one name left. The data folder, watched
    // for a restore, never held it, so there the list must be empty.
    QCOMPARE(temporary_files_in(watched),
             watched == target_dir ? QStringList({QFileInfo(foreign).fileName()}) : QStringList());
    QVERIFY(QFileInfo::exists(foreign));
    // No claim records are left either.
    QCOMPARE(QDir(folder.data_dir()).entryList({QStringLiteral(".saldarium_claim_*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    // This holds for the restore rows too: the backup was taken from the same bookings, so a
    // completed restore brings back the same content.
    QCOMPARE(harden::fingerprint(), committed);
}

// Another instance still writing: its claimed file stays.
void StaleTemporaryFilesTest::running_writer_keeps_its_file() {
    DataFolder folder;
    const QString working = folder.temp_path(QStringLiteral(".bericht.xlsx.00112233aabb.tmp"));
    test_support::write_file(working, "wird geschrieben");
    {
        // The claim lasts until the end of this block. While it is held, remove_stale has to count
        // nothing as removed and leave the file in place.
        const temporary_files::Claim claim(working);
        QCOMPARE(temporary_files::remove_stale(), 0);
        QVERIFY(QFileInfo::exists(working));
    }
    // Released without the writer removing it: no longer anyone's record.
    QCOMPARE(temporary_files::remove_stale(), 0);
    QVERIFY(QFileInfo::exists(working));
}

QTEST_GUILESS_MAIN(StaleTemporaryFilesTest)
#include "test_stale_temporary_files.moc"
