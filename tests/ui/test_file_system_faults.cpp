// Writing files where the file system says no: backup, Excel and PDF export and
// the bookings template into a locked folder, below a file and onto a missing
// root each show their failure box and leave the database as it was. Also the
// start-up error of the real executable for a damaged database and for a data
// folder that cannot be created.
#include "app/clock.h"
#include "app/database.h"
#include "app/ui/main_window/file_actions.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/template_action.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/app_start.h"
#include "support/locked_folder.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace import_ui;

namespace {

using test_support::LockedFolder;

// Below /proc nothing can be created, not even by root: the Linux form of a
// drive letter that is not there.
const QString MISSING_ROOT = QStringLiteral("/proc/saldarium_missing_drive");

// A new value needs an entry in run() and expected(). In file_name() it would fall under the
// default and get the ending .xlsx.
enum class Action { Backup, Excel, Pdf, Template };

// text_start is the fixed beginning of the message. What follows it depends on the error, except
// for the backup into a locked folder, where it is the whole text.
struct Expected {
    prompts::Kind kind;
    QString title;
    QString text_start;
};

}  // namespace

// Lets Action be a column type for addColumn and QFETCH. The macro specialises a Qt template and
// so has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Action)

class TestFileSystemFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    // Made only for the Excel and PDF rows; the backup and the template run without a tab.
    std::unique_ptr<ReportsTab> tab_;

    // Runs one action with `target` answered in its save dialog.
    void run(Action action, const QString& target) {
        // Has to come before the switch: each action opens its save dialog inside the call and
        // takes this answer there.
        prompts::answer_file(target);
        switch (action) {
        case Action::Backup:
            file_actions::create_backup(nullptr);
            break;
        case Action::Template:
            create_manual_booking_template(nullptr);
            break;
        case Action::Excel:
        // The two exports have no free function here and are started by a click, so tab_ must
        // exist before run() is called for them.
        case Action::Pdf:
            (action == Action::Pdf ? tab_->pdf_button : tab_->excel_button)->click();
            break;
        }
    }

    static QString file_name(Action action) {
        switch (action) {
        case Action::Backup:
            return QStringLiteral("sicherung.db");
        case Action::Pdf:
            return QStringLiteral("bericht.pdf");
        // Excel and Template share this name, since both write an .xlsx file.
        default:
            return QStringLiteral("datei.xlsx");
        }
    }

    // What each action shows when the target's folder cannot be had
    // (`permission`: the folder exists but refuses the file).
    static Expected expected(Action action, bool permission) {
        switch (action) {
        case Action::Backup:
            // Only the backup tells the two cases apart: a refused file has a message of its own,
            // a folder that cannot be created ends as an unexpected error. The exports and the
            // template use one introduction for both.
            if (permission) {
                return {prompts::Kind::Warning, QStringLiteral("Datensicherung nicht möglich"),
                        QStringLiteral("Die Sicherungsdatei konnte nicht geschrieben werden. Bitte Zielordner oder "
                                       "Dateirechte prüfen.")};
            }
            return {prompts::Kind::Critical, widgets::UNEXPECTED_ERROR_TITLE,
                    QStringLiteral("Bei der Aktion \u201EDatensicherung erstellen\u201C ist ein unerwarteter Fehler "
                                   "aufgetreten.\n\n")};
        case Action::Excel:
            return {prompts::Kind::Critical, QStringLiteral("Export fehlgeschlagen"),
                    QStringLiteral("Die Excel-Datei konnte nicht erstellt werden:\n")};
        case Action::Pdf:
            return {prompts::Kind::Critical, QStringLiteral("Export fehlgeschlagen"),
                    QStringLiteral("Die PDF-Datei konnte nicht erstellt werden:\n")};
        case Action::Template:
            return {prompts::Kind::Critical, QStringLiteral("Vorlage konnte nicht erstellt werden"),
                    QStringLiteral("Die Excel-Vorlage konnte nicht erstellt werden:\n")};
        }
        // The four values return above. This is the result for a number outside the enum.
        return {};
    }

    // Expects the history to hold just the prompts of one run(), so callers clear it between
    // targets. A failing check marks the test as failed but leaves only this helper; the caller
    // goes on.
    void check_failure(Action action, bool permission, const QString& target) {
        const Expected want = expected(action, permission);
        // The save dialog and one failure box. A third entry would mean the same error was
        // reported twice.
        QCOMPARE(prompts::history().size(), size_t(2));
        const prompts::Shown& last = prompts::history().back();
        QCOMPARE(last.kind, want.kind);
        QCOMPARE(last.title, want.title);
        QVERIFY2(last.text.startsWith(want.text_start), qPrintable(last.text));
        // Both sides are trimmed because the introductions end in line breaks. Otherwise an
        // introduction followed by nothing but blanks could pass as a description.
        if (!permission || action != Action::Backup) {
            // Some description of what went wrong follows the introduction.
            QVERIFY2(last.text.trimmed().size() > want.text_start.trimmed().size(), qPrintable(last.text));
        } else {
            QCOMPARE(last.text, want.text_start);
        }
        // Neither a partly written file nor an empty one may stay under the name the user chose.
        QVERIFY(!QFileInfo::exists(target));
        if (!permission) {
            // The box names the folder that could not be had, in the user's language.
            const QString folder = QFileInfo(target).absolutePath();
            QVERIFY2(last.text.contains(QStringLiteral("Der Ordner ") + QDir::toNativeSeparators(folder) +
                                        QStringLiteral(" konnte nicht angelegt werden.")),
                     qPrintable(last.text));
        }
    }

    // The build has to define SALDARIUM_APP_EXE as a string literal with the path of the built
    // program; without it this line does not compile.
    static QString saldarium_executable() { return QStringLiteral(SALDARIUM_APP_EXE); }

private slots:
    void initTestCase() {
        qApp->setStyleSheet(style::APP_STYLESHEET);
        prompts::set_scripted(true);
#ifndef Q_OS_WIN
        QVERIFY(!QFileInfo::exists(MISSING_ROOT));
#endif
    }
    void init() {
        prompts::clear();
        // With the clock fixed, whatever depends on today's date is the same on each run.
        appclock::set_fixed(QDateTime(QDate(2026, 3, 20), QTime(9, 0, 0)));
        folder_ = std::make_unique<test_support::DataFolder>();
        // The folder has to exist first, as the import writes into its database. These three
        // bookings are the number that unwritable_targets checks before it begins.
        import_service::import_csv(write_bank_csv(folder_->temp_path(QStringLiteral("konto.csv")), three_rows()));
    }
    void cleanup() {
        appclock::reset();
        // The tab goes before the folder, so no widget outlives the database it shows.
        tab_.reset();
        folder_.reset();
    }

    void unwritable_targets_data() {
        QTest::addColumn<Action>("action");
        const std::pair<const char*, Action> actions[] = {
            {"backup", Action::Backup}, {"excel", Action::Excel}, {"pdf", Action::Pdf}, {"template", Action::Template}};
        for (const auto& [name, action] : actions) QTest::newRow(name) << action;
    }

    void unwritable_targets() {
        QFETCH(Action, action);
#ifdef Q_OS_WIN
        // QSKIP returns from the test, so on Windows nothing below it runs, although it is still
        // compiled there.
        QSKIP("needs a root below /proc that cannot be created, and chmod to lock a folder");
#endif
        if (action == Action::Excel || action == Action::Pdf) {
            // The tab keeps its own view settings; only what the export does counts here.
            tab_ = std::make_unique<ReportsTab>();
            tab_->resize(1400, 900);
        }
        // Counts and bytes are taken after the tab is built, so anything written while building it
        // belongs to the starting state and is not blamed on the export.
        const auto counts = test_support::table_counts();
        QVERIFY(counts.value(QStringLiteral("transactions")) == 3);
        const QByteArray db_before = test_support::read_file(folder_->db_path());

        // Parent is a file.
        test_support::write_file(folder_->temp_path(QStringLiteral("keinordner")), "x");
        // For the backup this is "keinordner/sicherung.db". The folder cannot be created because a
        // file already has its name.
        const QString below_file = folder_->temp_path(QStringLiteral("keinordner/") + file_name(action));
        run(action, below_file);
        check_failure(action, false, below_file);
        // The file in the way belongs to the user: it must not be deleted or replaced to make room
        // for the folder.
        QCOMPARE(test_support::read_file(folder_->temp_path(QStringLiteral("keinordner"))), QByteArray("x"));
        QCOMPARE(test_support::table_counts(), counts);

        // Missing drive.
        prompts::clear();
        // Two levels are missing here, the root and "berichte". The message has to name the full
        // folder, "/proc/saldarium_missing_drive/berichte".
        const QString missing = MISSING_ROOT + QStringLiteral("/berichte/") + file_name(action);
        run(action, missing);
        check_failure(action, false, missing);
        QVERIFY(!QFileInfo::exists(MISSING_ROOT));
        QCOMPARE(test_support::table_counts(), counts);

        // Locked folder.
        prompts::clear();
        const QString locked_dir = folder_->temp_path(QStringLiteral("gesperrt"));
        QVERIFY(QDir().mkpath(locked_dir));
        const QString locked_target = locked_dir + QLatin1Char('/') + file_name(action);
        {
            // The block limits the lock to the action. The checks after it need to list the
            // folder, and the temporary folder has to be removable at the end.
            LockedFolder lock(locked_dir);
            // Access rights do not stop a process running as root, so the lock can fail to take
            // hold. The first two targets have been checked by then.
            if (!lock.locked()) QSKIP("cannot make a folder unwritable here");
            run(action, locked_target);
        }
        check_failure(action, true, locked_target);
        // Hidden entries count too, so a temporary file or journal left beside the target is found
        // as well.
        QCOMPARE(QDir(locked_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(test_support::table_counts(), counts);
        QCOMPARE(test_support::read_file(folder_->db_path()), db_before);
    }

    void startup_refuses_damaged_database_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("Das ist keine Datenbank.\n");
        QByteArray header("SQLite format 3");
        // The SQLite signature is 16 bytes long and ends in a zero byte, which the string
        // constructor leaves out. With the 84 bytes below the file has exactly 100, a complete
        // header without a page behind it.
        header.append('\0');
        QTest::newRow("truncated sqlite") << header + QByteArray(84, '\x07');
        QByteArray garbage(8192, '\0');
        // A fixed formula instead of real randomness, so that a failure can be repeated. The bytes
        // start 7, 138, 13 (269 - 256), so not even the signature fits.
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + 7) % 256);
        QTest::newRow("random bytes") << garbage;
    }
    void startup_refuses_damaged_database() {
        QFETCH(QByteArray, content);
        QVERIFY2(QFileInfo::exists(saldarium_executable()), qPrintable(saldarium_executable()));
        // A root of its own, apart from folder_: the program runs as a separate process and looks
        // for Saldarium/saldarium.db below the root it is given.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString db = root.filePath(QStringLiteral("Saldarium/saldarium.db"));
        QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
        test_support::write_file(db, content);
        // Read before the start, so that a rewrite with identical bytes would be noticed too.
        const QDateTime modified = QFileInfo(db).lastModified();

        const app_start::Result result = app_start::run(saldarium_executable(), root.path());
        // Only a positive code counts as a refusal; zero would mean the program ended normally
        // despite the damage.
        QVERIFY2(result.exit_code > 0, qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Saldarium kann nicht starten")),
                 qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Die Datenbank konnte nicht vorbereitet werden.")),
                 qPrintable(result.error_output));
        QCOMPARE(test_support::read_file(db), content);
        QCOMPARE(QFileInfo(db).lastModified(), modified);
        const QStringList left = QDir(QFileInfo(db).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        // The folder holds the one file it held before: no journal, no copy and no new database
        // beside the damaged one.
        QCOMPARE(left, QStringList{QStringLiteral("saldarium.db")});
    }

    void startup_refuses_database_with_damaged_pages() {
        QVERIFY2(QFileInfo::exists(saldarium_executable()), qPrintable(saldarium_executable()));
        // Our own database, grown over several pages, with pages in the middle overwritten.
        database::execute(QStringLiteral("CREATE TABLE padding (a TEXT)"));
        // 3000 rows of 200 digits are about 600,000 bytes, far more than the 65,536 the size check
        // below asks for.
        database::execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO padding SELECT printf('%0200d', i) FROM n"));
        QByteArray content = test_support::read_file(folder_->db_path());
        QVERIFY(content.size() > 16 * 4096);
        // Overwrites bytes 32,768 to 49,151, which the size check has shown to lie inside the
        // file. The header and the first eight blocks stay intact, so the file still looks like a
        // database and the damage shows only when later pages are read.
        for (qsizetype i = 8 * 4096; i < 12 * 4096; ++i) content[i] = char((i * 37) % 256);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString db = root.filePath(QStringLiteral("Saldarium/saldarium.db"));
        QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
        test_support::write_file(db, content);
        const app_start::Result result = app_start::run(saldarium_executable(), root.path());
        QVERIFY2(result.exit_code > 0, qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Die Datenbank konnte nicht vorbereitet werden.")),
                 qPrintable(result.error_output));
        QCOMPARE(test_support::read_file(db), content);
        QCOMPARE(QDir(QFileInfo(db).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("saldarium.db")});
    }

    void startup_without_data_folder() {
#ifdef Q_OS_WIN
        QSKIP("needs a root below /proc that cannot be created");
#endif
        QVERIFY2(QFileInfo::exists(saldarium_executable()), qPrintable(saldarium_executable()));
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The data folder's place is taken by a file.
        const QString blocker = root.filePath(QStringLiteral("Saldarium"));
        // The same obstacle as for the exports, a file in the folder's place, but met by the
        // program at its start.
        test_support::write_file(blocker, "kein Ordner");
        const app_start::Result result = app_start::run(saldarium_executable(), root.path());
        QVERIFY2(result.exit_code > 0, qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Saldarium kann nicht starten")),
                 qPrintable(result.error_output));
        QVERIFY2(result.error_output.contains(QStringLiteral("Der Datenordner konnte nicht angelegt werden.")),
                 qPrintable(result.error_output));
        // The program must give up without removing the file to make room for its folder.
        QCOMPARE(test_support::read_file(blocker), QByteArray("kein Ordner"));

        // A data folder on a root that does not exist.
        const app_start::Result missing = app_start::run(saldarium_executable(), MISSING_ROOT);
        QVERIFY2(missing.exit_code > 0, qPrintable(missing.error_output));
        QVERIFY2(missing.error_output.contains(QStringLiteral("Der Datenordner konnte nicht angelegt werden.")),
                 qPrintable(missing.error_output));
    }
};

// Creates the QApplication before the test object, which the widgets and qApp in initTestCase rely
// on.
QTEST_MAIN(TestFileSystemFaults)
#include "test_file_system_faults.moc"
