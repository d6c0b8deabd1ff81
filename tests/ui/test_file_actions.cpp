// The data-file actions of the main window: backup, restore (with the tabs
// showing the restored data) and the account management entry.
#include "app/config.h"
#include "app/maintenance_service.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/dialogs/restore_choice_dialog.h"
#include "app/ui/main_window/file_actions.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

using namespace import_ui;

namespace {

// Runs the backup, restore, data folder and account actions on a temporary data folder, with each
// dialog answered by a script instead of a user. A test queues its answers first, then calls the
// file_actions function, then reads prompts::history() for what was shown and compares database
// files, table counts or refresh counters. Queuing must come first because the action opens its
// dialogs before it returns. Tabs supplies real widgets where a test has to see that restored data
// reaches the window.
const QString BACKUP_FILTER = QStringLiteral("Datenbank-Sicherungen (*.db *.bak *.sqlite *.sqlite3)");
const QString RESTORE_QUESTION = QStringLiteral("Die aktuelle lokale Datenbank wird dabei überschrieben. Fortfahren?");

// The Start and Imports tabs behind one refresh_all, as in the main window.
struct Tabs {
    // Lets a test tell one refresh after a restore from none or several.
    int refresh_all_calls = 0;
    std::unique_ptr<StartTab> start;
    std::unique_ptr<ImportsTab> imports;
    // Captures this, and the tabs get copies of it, so a Tabs object must stay where it was built:
    // a copied or moved one would still refresh the old object. It dereferences both tabs and may
    // run only once the constructor has made them.
    std::function<void()> refresh_all = [this] {
        ++refresh_all_calls;
        start->refresh();
        imports->refresh();
    };
    // The default initialiser of refresh_all has already run when this body starts, so both tabs
    // receive a filled callback.
    Tabs() {
        start = std::make_unique<StartTab>(
            refresh_all, [] {}, [](const QString&, bool) {}, [] {});
        imports = std::make_unique<ImportsTab>(refresh_all);
    }
};

}  // namespace

// Qt Test runs the private slots as tests, except for the setup slots and those ending in _data. A
// test with a matching _data slot runs once for each row of that table.
class TestFileActions : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    // A QWidget needs a running application. QTEST_MAIN creates that before the test object, so
    // this member can be built along with the class.
    QWidget parent_;

    // The test's own export folder: the default one would be the user's desktop.
    QString export_dir() const { return folder_->temp_path(QStringLiteral("export")); }

    // The name serves both as file name and as input for the rows. Imports under different names
    // therefore add up: two of them give 6 bookings, as the restore test counts.
    void import_one(const QString& name) {
        import_service::import_csv(write_bank_csv(folder_->temp_path(name), three_rows(name)));
    }

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Qt Test calls this before each test and each data row, so no case sees the imports or
    // backups of an earlier one.
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void backup_is_written_under_the_chosen_name() {
        import_one(QStringLiteral("a.csv"));
        // The name has no ending on purpose: the checks below expect the file under exactly this
        // name, with no .db added.
        const QString target = folder_->temp_path(QStringLiteral("sicherungen/neu/meine_sicherung"));
        prompts::answer_file(target);
        file_actions::create_backup(&parent_);
        // Two entries: the save dialog first, the success message last. The references below point
        // into the history, so it must not be cleared while they are in use.
        QCOMPARE(prompts::history().size(), size_t(2));
        const auto& dialog = prompts::history().front();
        QCOMPARE(dialog.kind, prompts::Kind::SaveFile);
        QCOMPARE(dialog.title, QStringLiteral("Datensicherung speichern"));
        // In the user's export folder, never in the working directory of the program.
        QCOMPARE(QFileInfo(dialog.text).absolutePath(), config::get_default_export_dir(QString()));
        // The suggested name carries eight digits, an underscore and six digits, as in
        // saldarium_backup_20250301_100000.db. The clock value itself cannot be foreseen, so just
        // its shape is checked.
        QVERIFY2(QRegularExpression(QStringLiteral("^saldarium_backup_\\d{8}_\\d{6}\\.db$"))
                     .match(QFileInfo(dialog.text).fileName())
                     .hasMatch(),
                 qPrintable(dialog.text));
        QCOMPARE(dialog.filter, BACKUP_FILTER);
        const auto& result = prompts::history().back();
        QCOMPARE(result.kind, prompts::Kind::Information);
        QCOMPARE(result.title, QStringLiteral("Datensicherung erstellt"));
        QCOMPARE(result.text, QStringLiteral("Die Sicherung wurde gespeichert:\n") + target);
        QVERIFY(QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".db")));
        // Every page copied; only the header's change counters differ.
        QCOMPARE(test_support::read_file(target).mid(100), test_support::read_file(folder_->db_path()).mid(100));
    }

    void backup_cancelled_or_impossible() {
        // With no answer queued the file dialog counts as cancelled. A single history entry then
        // means that neither a result nor an error followed it.
        file_actions::create_backup(&parent_);
        QCOMPARE(prompts::history().size(), size_t(1));

        // Drops the cancelled dialog, so the second half looks at its own prompts alone.
        prompts::clear();
        // The removal has to succeed, or the next call would find a database and write a real
        // backup.
        QVERIFY(QFile::remove(folder_->db_path()));
        prompts::answer_file(folder_->temp_path(QStringLiteral("x.db")));
        file_actions::create_backup(&parent_);
        // Reads the last prompt, so the test leaves open whether the file dialog came before the
        // refusal.
        const auto& shown = prompts::history().back();
        QCOMPARE(shown.kind, prompts::Kind::Warning);
        QCOMPARE(shown.title, QStringLiteral("Datensicherung nicht möglich"));
        QCOMPARE(shown.text, QStringLiteral("Es wurde noch keine lokale Datenbank gefunden. Bitte zuerst mindestens "
                                            "einen Import durchführen."));
        // A refusal must not leave an empty or partial file at the chosen path.
        QVERIFY(!QFile::exists(folder_->temp_path(QStringLiteral("x.db"))));
    }

    void restore_answered_no_touches_nothing() {
        import_one(QStringLiteral("a.csv"));
        const QString backup = maintenance_service::create_database_backup(folder_->temp_path(QStringLiteral("b.db")));
        // The second import makes the live database differ from the backup. Without it, a restore
        // carried out in spite of the No could go unnoticed.
        import_one(QStringLiteral("b.csv"));
        // Taken after the last import and before the action, so the comparison at the end covers
        // nothing but the restore call.
        const QByteArray before = test_support::read_file(folder_->db_path());
        int refreshed = 0;
        prompts::answer_file(backup);
        prompts::answer_question(QMessageBox::No);
        file_actions::restore_backup(&parent_, export_dir(), [&] { ++refreshed; });

        QCOMPARE(prompts::history().size(), size_t(2));
        const auto& dialog = prompts::history().front();
        QCOMPARE(dialog.kind, prompts::Kind::OpenFile);
        QCOMPARE(dialog.title, QStringLiteral("Datensicherung auswählen"));
        QCOMPARE(dialog.text, config::get_default_export_dir(export_dir()));
        QCOMPARE(dialog.filter, BACKUP_FILTER);
        const auto& question = prompts::history().back();
        QCOMPARE(question.kind, prompts::Kind::Question);
        QCOMPARE(question.title, QStringLiteral("Datensicherung wiederherstellen?"));
        QCOMPARE(question.text, RESTORE_QUESTION);
        // No is the preselected button, so pressing Enter by reflex does not overwrite the
        // database.
        QCOMPARE(question.default_button, QMessageBox::No);
        QCOMPARE(refreshed, 0);
        QCOMPARE(test_support::read_file(folder_->db_path()), before);
    }

    void restore_shows_the_restored_data() {
        import_one(QStringLiteral("gesichert.csv"));
        const QString backup = maintenance_service::create_database_backup(folder_->temp_path(QStringLiteral("b.bak")));
        import_one(QStringLiteral("danach.csv"));
        // Built after both imports, so the tabs start with the newer data: 2 imports of 3 bookings
        // each, 6 in total. Any later change in them has to come from refresh_all.
        Tabs tabs;
        QCOMPARE(tabs.imports->table->rowCount(), 2);
        QCOMPARE(tabs.start->transactions_value->text(), QStringLiteral("6"));

        prompts::answer_file(backup);
        prompts::answer_question(QMessageBox::Yes);
        file_actions::restore_backup(&parent_, export_dir(), tabs.refresh_all);
        const auto& result = prompts::history().back();
        QCOMPARE(result.kind, prompts::Kind::Information);
        QCOMPARE(result.title, QStringLiteral("Wiederherstellung abgeschlossen"));
        // The replaced database is kept, and the message says where.
        QCOMPARE(maintenance_service::kept_databases().size(), std::size_t(1));
        const QString kept = maintenance_service::kept_databases().front().path;
        QCOMPARE(result.text, QStringLiteral("Die lokale Datenbank wurde wiederhergestellt:\n") +
                                  config::get_db_path() +
                                  QStringLiteral("\n\nDie bisherige Datenbank wurde aufbewahrt:\n") + kept +
                                  QStringLiteral("\n\nAufbewahrt werden die letzten fünf ersetzten Datenbanken, "
                                                 "ältere werden entfernt. Unter „Datensicherung wiederherstellen“ "
                                                 "können Sie zu ihnen zurückkehren."));
        QVERIFY(QFileInfo(kept).isFile());
        // Exactly one refresh, after which the tabs are back at the state of the backup: 1 import
        // and 3 bookings.
        QCOMPARE(tabs.refresh_all_calls, 1);
        QCOMPARE(tabs.imports->table->rowCount(), 1);
        QCOMPARE(tabs.imports->table->item(0, 3)->text(), QStringLiteral("gesichert.csv"));
        QCOMPARE(tabs.start->transactions_value->text(), QStringLiteral("3"));
    }

    // The databases earlier restores replaced are listed first, newest at the
    // top; choosing one goes back to it, "Andere Datei auswählen …" opens the file dialog.
    void restore_lists_the_kept_databases() {
        import_one(QStringLiteral("gesichert.csv"));
        const QString backup = maintenance_service::create_database_backup(folder_->temp_path(QStringLiteral("b.bak")));
        import_one(QStringLiteral("danach.csv"));
        // Row counts of the state with both imports. Going back to the kept database has to
        // reproduce them.
        const auto own_counts = test_support::table_counts();
        Tabs tabs;
        // Calls the service directly, without dialogs, to produce the one kept database that the
        // choice dialog will list.
        maintenance_service::restore_database_from_backup(backup);
        // Proves that the restore changed something. Otherwise the equal counts further down would
        // also hold if going back did nothing.
        QVERIFY(test_support::table_counts() != own_counts);

        prompts::clear();
        QStringList listed;
        // Runs inside restore_backup while the choice dialog is open. It fills listed by
        // reference, so the texts are there to check once the action returns.
        prompts::answer_dialog([&](QDialog& dialog) {
            // A cast to a reference throws if some other dialog opens, so the script cannot act on
            // the wrong window.
            auto& choice = dynamic_cast<RestoreChoiceDialog&>(dialog);
            for (int i = 0; i < choice.list->count(); ++i) listed << choice.list->item(i)->text();
            widget_test::save_shot(&choice, QStringLiteral("restore_choice.png"));
            choice.list->setCurrentRow(0);
            choice.restore_button->click();
            // The click has already closed the dialog with its own code, and passing that on lets
            // the action see the same result as with a user.
            return choice.result();
        });
        prompts::answer_question(QMessageBox::Yes);
        file_actions::restore_backup(&parent_, export_dir(), tabs.refresh_all);
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed.front().startsWith(QStringLiteral("Ersetzt am ")), qPrintable(listed.front()));
        QVERIFY(listed.front().contains(QStringLiteral("saldarium.vor-wiederherstellung.")));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Wiederherstellung abgeschlossen"));
        QCOMPARE(test_support::table_counts(), own_counts);
        // Going back is a restore as well: the database it replaced joins the earlier one, 1 + 1 =
        // 2.
        QCOMPARE(maintenance_service::kept_databases().size(), std::size_t(2));

        // The other button leads to the file dialog, as without kept databases.
        prompts::clear();
        prompts::answer_dialog([](QDialog& dialog) {
            auto& choice = dynamic_cast<RestoreChoiceDialog&>(dialog);
            choice.other_file_button->click();
            return choice.result();
        });
        file_actions::restore_backup(&parent_, export_dir(), tabs.refresh_all);
        // The choice dialog and then the file dialog. No file was queued, so the action ends there
        // and the counts below stay the same.
        QCOMPARE(prompts::history().size(), std::size_t(2));
        QCOMPARE(prompts::history().back().kind, prompts::Kind::OpenFile);
        QCOMPARE(test_support::table_counts(), own_counts);
    }

    void restore_refuses_bad_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << QStringLiteral("sicherung.db") << QByteArray("kein SQLite, nur Text\n")
                                        << QStringLiteral(
                                               "Die ausgewählte Datei ist keine gültige Datenbank-Sicherung.");
        QTest::newRow("wrong ending") << QStringLiteral("sicherung.zip") << QByteArray("PK")
                                      << QStringLiteral(
                                             "Bitte eine Datenbank-Sicherungsdatei mit Endung .db, .sqlite, "
                                             ".sqlite3 oder .bak auswählen.");
        // Empty content marks the row whose file is not written at all, so the path leads nowhere.
        QTest::newRow("missing file") << QStringLiteral("weg.db") << QByteArray()
                                      << QStringLiteral("Die ausgewählte Sicherungsdatei wurde nicht gefunden.");
    }
    void restore_refuses_bad_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        import_one(QStringLiteral("a.csv"));
        const QString file = folder_->temp_path(name);
        if (!content.isEmpty()) test_support::write_file(file, content);
        const QByteArray before = test_support::read_file(folder_->db_path());
        int refreshed = 0;
        prompts::answer_file(file);
        // Yes is queued so that a refusal must come from the file itself and not from a declined
        // question.
        prompts::answer_question(QMessageBox::Yes);
        file_actions::restore_backup(&parent_, export_dir(), [&] { ++refreshed; });
        const auto& shown = prompts::history().back();
        QCOMPARE(shown.kind, prompts::Kind::Warning);
        QCOMPARE(shown.title, QStringLiteral("Wiederherstellung nicht möglich"));
        QCOMPARE(shown.text, message);
        QCOMPARE(refreshed, 0);
        // Byte equality also rules out a restore that was begun and then abandoned halfway.
        QCOMPARE(test_support::read_file(folder_->db_path()), before);
    }

    void data_folder_failure_is_an_unexpected_error() {
        // A data folder that cannot be created: its parent is a plain file.
        const QString blocker = folder_->temp_path(QStringLiteral("keine_mappe"));
        test_support::write_file(blocker, "x");
        // The variable belongs to the whole process. It is put back right after the call and ahead
        // of the checks, since a failing QCOMPARE leaves the function at once.
        const QByteArray saved = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", QFile::encodeName(blocker));
        file_actions::open_data_folder(&parent_);
        qputenv("LOCALAPPDATA", saved);
        QCOMPARE(prompts::history().size(), size_t(1));
        const auto& shown = prompts::history().front();
        QCOMPARE(shown.kind, prompts::Kind::Critical);
        QCOMPARE(shown.title, widgets::UNEXPECTED_ERROR_TITLE);
        // The message must name the failed action in German quotation marks, which are written as
        // escapes here.
        QVERIFY2(shown.text.contains(QStringLiteral("\u201EDatenordner öffnen\u201C")), qPrintable(shown.text));
    }

    void manage_accounts_refreshes_however_closed_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("closed") << false;
        QTest::newRow("accepted") << true;
    }
    void manage_accounts_refreshes_however_closed() {
        QFETCH(bool, accept);
        int refreshed = 0;
        prompts::answer_dialog([accept](QDialog& dialog) {
            // Accepts without touching the dialog. The int conversion gives both return statements
            // of the lambda the same type, which its deduced return type requires.
            if (accept) return int(QDialog::Accepted);
            auto& manage = dynamic_cast<ManageAccountsDialog&>(dialog);
            manage.button_box->button(QDialogButtonBox::Close)->click();
            return manage.result();
        });
        file_actions::manage_accounts(&parent_, [&] { ++refreshed; });
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().title, QStringLiteral("Konten verwalten"));
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("ManageAccountsDialog"));
        // Accounts may have been changed before the dialog was closed, so one refresh is expected
        // for either result code.
        QCOMPARE(refreshed, 1);
    }
};

QTEST_MAIN(TestFileActions)
#include "test_file_actions.moc"
