// The import flow of the Start tab: file dialog, options, conflict check,
// preview, replacement question, import run and result box, with every way out.
#include "app/account_service.h"
#include "app/config.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/settings_service.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTimer>

using namespace import_ui;
using prompts::answer_file;
using prompts::answer_question;

namespace {

// Compared character for character with what the program shows, so a change of wording there needs
// the same change here. The rows of step_errors_end_the_flow_data() spell this title out again and
// must be kept in step.
const QString FILE_DIALOG_TITLE = QStringLiteral("Importdatei auswählen (CSV, Excel, camt, MT940)");
// Qt separates the groups of a file filter with two semicolons. The test compares the whole
// string, so the order of the groups and the spaces inside them count too.
const QString FILE_FILTERS = QStringLiteral(
    "Importdateien (*.csv *.xlsx *.xlsm *.xml *.zip *.sta *.mt940 *.txt);;CSV-Dateien (*.csv);;"
    "Excel-Dateien (*.xlsx *.xlsm);;Kontoauszüge camt und MT940 (*.xml *.zip *.sta *.mt940 *.txt);;"
    "Alle Dateien (*.*)");
// %1 takes the number of earlier imports found. This sentence or SAME_CONTENT, a blank line and
// REPLACE_TAIL together make up the whole expected question.
const QString SAME_NAME = QStringLiteral("Es gibt bereits %1 Import(e) mit demselben Dateinamen.");
const QString SAME_CONTENT = QStringLiteral("Es gibt bereits %1 Import(e) mit identischem Dateiinhalt.");
const QString REPLACE_TAIL = QStringLiteral(
    "„Ersetzen“ löscht diese vorhandenen Importe samt zugehörigen Buchungen und importiert die Datei neu; von Hand "
    "gesetzte Kategorien und Aufteilungen gleicher Buchungen bleiben erhalten.\n"
    "„Nur neue Buchungen“ behält die vorhandenen Importe und übernimmt nur Buchungen, die noch fehlen.");
// The order matters twice: the tests compare the whole list with the buttons shown, and
// ReimportChoice numbers its values in the same order.
const QStringList REIMPORT_BUTTONS = {QStringLiteral("Ersetzen"), QStringLiteral("Nur neue Buchungen"),
                                      QStringLiteral("Abbrechen")};
// The values follow the positions in REIMPORT_BUTTONS: Replace is 0, OnlyNew 1 and Cancel 2. The
// data tables store them as int, and they go to prompts::answer_choice() as such, so a reordered
// button needs a reordered value.
enum ReimportChoice { Replace, OnlyNew, Cancel };

// Builds the full text expected in the result box, one fact per line, ending with the description
// of the options used. The caller passes the expected numbers, so a wrong count in the box shows
// up as a text difference.
QString result_text(const QString& file, int rows, int imported, int duplicates, int replaced,
                    const import_service::ImportOptions& options) {
    QStringList lines{QStringLiteral("Import erfolgreich: ") + file, QStringLiteral("Zeilen: %1").arg(rows),
                      QStringLiteral("Importiert: %1").arg(imported),
                      QStringLiteral("Dubletten übersprungen: %1").arg(duplicates)};
    // The line about replaced imports appears only when there were some. With replaced = 0 the
    // options follow directly after the duplicates, with replaced = 2 the line "Ersetzte alte
    // Importe: 2" comes between them.
    if (replaced > 0) lines << QStringLiteral("Ersetzte alte Importe: %1").arg(replaced);
    lines << options.to_display_text();
    return lines.join(QLatin1Char('\n'));
}

// At least one prompt must have been recorded, because back() on an empty container is undefined.
// Call it after import_file().
const prompts::Shown& last_shown() { return prompts::history().back(); }

// Row counts without the settings table: the flow remembers the options as
// soon as the options dialog is accepted, which is wanted.
QMap<QString, qint64> data_counts() {
    // This compares numbers of rows, not their contents. Where a row could change without the
    // count changing, a test needs more, as the fingerprint in
    // cancelling_the_running_import_keeps_everything() shows.
    auto counts = test_support::table_counts();
    counts.remove(QStringLiteral("settings"));
    return counts;
}

}  // namespace

// Drives the import flow from its start to its last prompt without a user. Each test first
// prepares files and earlier imports, then queues the answers in the order in which the prompts
// will come, and only then starts the import. Callbacks given with an answer read or change a
// dialog while it is open. Afterwards the recorded prompts, the refresh counter of the harness and
// the database rows show which way the flow took.
class TestImportFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    // The folder in which the file dialog is expected to open, worked out again in init() for each
    // test.
    QString export_dir_;

    // The name may contain a subfolder, such as "alt/auszug.csv", which lets a test have two files
    // of the same name. It needs folder_, so it can be used only once init() has set it.
    QString path(const QString& name) const { return folder_->temp_path(name); }

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Qt Test runs this before every test function and, for tests with data, before every row. No
    // row can therefore build on what an earlier one imported.
    void init() {
        folder_ = widget_test::start_test_with_folder();
        settings_service::AppSettings settings;
        settings.export_directory = path(QStringLiteral("export"));
        settings_service::save_app_settings(settings);
        // The expected folder comes from the same config function that turns the setting into a
        // directory, not from the raw setting, so the comparison holds even if that function
        // adjusts the path.
        export_dir_ = config::get_default_export_dir(settings.export_directory);
    }

    void first_import_ends_in_result_box() {
        const QString file = write_bank_csv(path(QStringLiteral("konto_maerz.csv")), three_rows());
        StartTabHarness h;
        // The answers must be queued before import_file(), because the dialogs run inside that
        // call. When it returns, the whole flow is over and the history is complete.
        answer_file(file);
        answer_options();
        answer_preview();
        h.tab->import_file();

        QCOMPARE(
            shown_sequence(),
            (QStringList{QStringLiteral("open|") + FILE_DIALOG_TITLE, QStringLiteral("dialog|Import-Einstellungen"),
                         QStringLiteral("dialog|Import-Vorschau"), QStringLiteral("info|Import abgeschlossen")}));
        const auto& file_dialog = prompts::history().front();
        // For a file dialog the recorded text is the directory it starts in.
        QCOMPARE(file_dialog.text, export_dir_);
        QCOMPARE(file_dialog.filter, FILE_FILTERS);
        QCOMPARE(prompts::history().at(1).dialog_class, QStringLiteral("ImportOptionsDialog"));
        QCOMPARE(prompts::history().at(2).dialog_class, QStringLiteral("ImportPreviewDialog"));
        // The options are loaded after the run. The text matches only if the import used the same
        // options that are now stored.
        QCOMPARE(last_shown().text,
                 result_text(QStringLiteral("konto_maerz.csv"), 3, 3, 0, 0, import_service::load_import_options()));
        // All tabs were refreshed before the result box was shown.
        QCOMPARE(h.refresh_all_calls, 1);
        // Three prompts had been recorded at the time of the refresh: file dialog, options and
        // preview. A 4 would mean that the result box came first.
        QCOMPARE(h.history_at_refresh, size_t(3));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
        QCOMPARE(test_support::count_rows(QStringLiteral("imports")), qint64(1));
        // The figure on the Start tab itself must follow the import as well, not just the
        // database.
        QCOMPARE(h.tab->transactions_value->text(), QStringLiteral("3"));
    }

    void workbook_import_runs_the_same_flow() {
        const QString file = path(QStringLiteral("kasse.xlsx"));
        // The fixture is copied under a new name, so that the name in the result box must come
        // from the chosen file.
        QVERIFY(QFile::copy(test_support::fixture_path(QStringLiteral("manual_template.xlsx")), file));
        StartTabHarness h;
        answer_file(file);
        answer_options();
        // No table can have -1 rows, so the check after the run also proves that the preview
        // callback was called.
        int preview_rows = -1;
        answer_preview(true, [&](ImportPreviewDialog& d) { preview_rows = d.table->rowCount(); });
        h.tab->import_file();
        QVERIFY(preview_rows > 0);
        QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
        // Only the first line is compared, since the counts after it depend on the contents of the
        // fixture.
        QVERIFY(last_shown().text.startsWith(QStringLiteral("Import erfolgreich: kasse.xlsx\n")));
        QVERIFY(test_support::count_rows(QStringLiteral("transactions")) > 0);
    }

    // Goes through a real mouse click instead of calling import_file(), so it also covers the
    // connection of the button and the request to open the bookings tab.
    void start_button_selects_bookings_tab_then_imports() {
        const QString file = write_bank_csv(path(QStringLiteral("knopf.csv")), three_rows());
        StartTabHarness h;
        answer_file(file);
        answer_options();
        answer_preview();
        QTest::mouseClick(h.tab->import_button, Qt::LeftButton);
        QCOMPARE(h.opened_tabs.size(), size_t(1));
        QCOMPARE(h.opened_tabs.front(), std::make_pair(QStringLiteral("transactions"), true));
        QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
    }

    void cancelling_imports_nothing_data() {
        // The numbers are ordered like the prompts because the test compares them with < and >:
        // every prompt before the stage is accepted, the one at the stage is cancelled.
        QTest::addColumn<int>("stage");  // 0 file, 1 options, 2 preview, 3 replacement question
        QTest::addColumn<bool>("remember");
        QTest::newRow("file dialog") << 0 << true;
        QTest::newRow("options dialog") << 1 << true;
        QTest::newRow("preview, remembered") << 2 << true;
        QTest::newRow("preview, not remembered") << 2 << false;
        QTest::newRow("replace question, remembered") << 3 << true;
        QTest::newRow("replace question, not remembered") << 3 << false;
    }
    // Leaves the flow at the given stage and checks that no data changed. Stage 2, for example,
    // accepts the file and the options, refuses the preview and expects three recorded prompts and
    // no refresh.
    void cancelling_imports_nothing() {
        QFETCH(int, stage);
        QFETCH(bool, remember);
        const QString file = write_bank_csv(path(QStringLiteral("abbruch.csv")), three_rows());
        // The replacement question comes only when there is a conflict, so this stage needs the
        // same file imported once before. The counts are taken after that, which makes the earlier
        // import part of the expected state.
        if (stage == 3) import_service::import_csv(file);
        const auto before = data_counts();
        // Read before the flow starts, because accepting the options dialog may overwrite the
        // stored options.
        const import_service::ImportOptions defaults = import_service::load_import_options();
        StartTabHarness h;

        // At stage 0 no answer is queued at all, and the file dialog then counts as cancelled.
        if (stage > 0) answer_file(file);
        if (stage >= 1) {
            // At stage 1 the first argument is false: the fields are changed and the dialog is
            // then cancelled. This shows that edits alone are not stored.
            answer_options(stage > 1, [remember](ImportOptionsDialog& d) {
                choose(d.date_format_combo, QStringLiteral("dd.mm.yyyy"));
                d.remember_check->setChecked(remember);
            });
        }
        if (stage >= 2) answer_preview(stage > 2);
        if (stage >= 3) prompts::answer_choice(Cancel);
        h.tab->import_file();

        // The prompt that was cancelled is recorded too, hence the + 1. At stage 3 these are file
        // dialog, options, preview and question, and no box follows a cancel.
        QCOMPARE(int(prompts::history().size()), stage + 1);
        if (stage == 3) {
            QCOMPARE(last_shown().kind, prompts::Kind::Question);
            QCOMPARE(last_shown().buttons, REIMPORT_BUTTONS);
        }
        QCOMPARE(h.refresh_all_calls, 0);
        QCOMPARE(data_counts(), before);
        // The options are stored when their dialog is accepted, which first happens at stage 2.
        // Cancelling the preview or the question later does not take that back, while unticking
        // the box prevents it.
        const bool remembered = remember && stage >= 2;
        QCOMPARE(import_service::load_import_options().date_format,
                 remembered ? QStringLiteral("dd.mm.yyyy") : defaults.date_format);
    }

    void options_dialog_starts_from_remembered_options() {
        import_service::ImportOptions stored;
        stored.separator = QStringLiteral(",");
        stored.thousands_separator = QString();
        import_service::save_import_options(stored);
        // The settings are loaded and saved back with one value changed, so that the export
        // directory set in init() is kept.
        settings_service::AppSettings settings = settings_service::load_app_settings();
        settings.remember_import_options = false;
        settings_service::save_app_settings(settings);

        const QString file = write_bank_csv(path(QStringLiteral("vorbelegt.csv")), three_rows());
        StartTabHarness h;
        answer_file(file);
        import_service::ImportOptions seen;
        // Starts as the opposite of the expected value, so the check below fails if the callback
        // never runs.
        bool remember_preset = true;
        // The dialog is cancelled after its values have been read. What it offers on opening is
        // enough here, and no import is needed.
        answer_options(false, [&](ImportOptionsDialog& d) {
            seen = d.get_data();
            remember_preset = d.should_remember();
        });
        h.tab->import_file();
        QCOMPARE(seen, stored);
        QCOMPARE(remember_preset, false);
    }

    void invalid_amount_is_refused_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("cancelled at the preview") << false;
        QTest::newRow("imported without the row") << true;
    }
    // The engine refuses the file naming the row; the dialog names it too and
    // leaves it out only when the user says so.
    void invalid_amount_is_refused() {
        QFETCH(bool, agree);
        auto rows = three_rows();
        // The second of three rows gets a word instead of a number, so there are good rows before
        // and after it.
        rows[1].amount = QStringLiteral("zwölf");
        const QString file = write_bank_csv(path(QStringLiteral("kaputt.csv")), rows);
        QString expected_message;
        try {
            // The engine is called directly first to obtain its own error message. The dialog and
            // the result box must later contain exactly this text, which keeps the wording in one
            // place.
            import_service::import_csv(file);
            QFAIL("the import engine accepted an invalid amount");
        } catch (const import_service::ImportErrorFriendly& error) {
            expected_message = error.message();
        }
        // Taken after the refused direct import, so the comparison below concerns the dialog flow
        // alone.
        const auto before = data_counts();
        StartTabHarness h;
        answer_file(file);
        answer_options();
        QString listed, button;
        answer_preview(agree, [&](ImportPreviewDialog& p) {
            // The label pointer can be null. An empty string then makes the check after the run
            // fail with a readable message instead of crashing inside the dialog.
            listed = p.unreadable_label ? p.unreadable_label->text() : QString();
            button = p.import_button->text();
            const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
            // Pictures of the dialog are saved only when the environment variable names a
            // directory. A normal run writes nothing here.
            if (!target.isEmpty())
                p.grab().save(QDir(target).filePath(QStringLiteral("import_preview_unreadable.png")));
        });
        h.tab->import_file();
        QVERIFY2(listed.contains(expected_message), qPrintable(listed));
        // The & marks the keyboard shortcut and belongs to the button text, so it has to be part
        // of the expected string.
        QCOMPARE(button, QStringLiteral("Ohne diese Zeilen &importieren"));
        // After a cancel the preview itself is the last prompt: neither a result box nor a warning
        // comes after it.
        if (!agree) {
            QCOMPARE(last_shown().title, QStringLiteral("Import-Vorschau"));
            QCOMPARE(h.refresh_all_calls, 0);
            QCOMPARE(data_counts(), before);
            return;
        }
        // Three rows less the unreadable one leave two bookings.
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(2));
        QVERIFY2(last_shown().text.contains(QStringLiteral("Nicht importierte Zeilen (nicht lesbar): 1\n") +
                                            expected_message),
                 qPrintable(last_shown().text));
    }

    void step_errors_end_the_flow_data() {
        QTest::addColumn<QString>("kind");
        // Each entry has the form "kind|title", as shown_sequence() returns it, so both the type
        // and the order of the prompts are checked.
        QTest::addColumn<QStringList>("sequence");
        // A missing file is refused before any dialog.
        QTest::newRow("missing file") << QStringLiteral("missing")
                                      << QStringList{"open|Importdatei auswählen (CSV, Excel, camt, MT940)",
                                                     "warning|Import nicht möglich"};
        // The preview names the unreadable row; going on without it leaves nothing to import.
        QTest::newRow("bad amount at preview")
            << QStringLiteral("amount")
            << QStringList{"open|Importdatei auswählen (CSV, Excel, camt, MT940)", "dialog|Import-Einstellungen",
                           "dialog|Import-Vorschau", "warning|Import nicht möglich"};
    }
    void step_errors_end_the_flow() {
        QFETCH(QString, kind);
        QFETCH(QStringList, sequence);
        // For the kind "missing" this file is never written, so the path leads nowhere. For
        // "amount" it is created below under the same name.
        QString file = path(QStringLiteral("fehlt.csv"));
        if (kind == QLatin1String("amount")) {
            // The only data row is the unreadable one. If it is left out, no booking remains, and
            // the flow must end in a warning instead of an import of zero rows.
            test_support::write_file(
                file, QByteArrayLiteral("Buchungstag;Betrag;Verwendungszweck\r\n01.03.2026;zwölf;x\r\n"));
        }
        const auto before = data_counts();
        StartTabHarness h;
        answer_file(file);
        // The answers are queued for both kinds. With a missing file the flow ends before it uses
        // them, and the compared sequence proves that neither dialog was opened.
        answer_options();
        answer_preview();
        h.tab->import_file();
        QCOMPARE(shown_sequence(), sequence);
        QVERIFY(!last_shown().text.isEmpty());
        QCOMPARE(data_counts(), before);
    }

    void folder_is_refused_before_the_options() {
        // The folder has the ending of a CSV file, so its name alone gives no reason for the
        // refusal.
        const QString folder = path(QStringLiteral("ordner.csv"));
        QVERIFY(QDir().mkpath(folder));
        StartTabHarness h;
        answer_file(folder);
        answer_options();
        h.tab->import_file();
        // The two prompts are the file dialog and the warning. The queued answer for the options
        // stays unused.
        QCOMPARE(prompts::history().size(), size_t(2));
        QCOMPARE(last_shown().title, QStringLiteral("Import nicht möglich"));
        QCOMPARE(last_shown().text,
                 QStringLiteral("„ordner.csv“ ist keine gewöhnliche Datei (z. B. ein Ordner oder ein "
                                "Gerät) und kann nicht importiert werden."));
        QCOMPARE(test_support::count_rows(QStringLiteral("imports")), qint64(0));
    }

    void conflict_question_and_replacement_data() {
        QTest::addColumn<QString>("conflict");  // "name", "content", "two names", "name and content"
        QTest::addColumn<int>("choice");
        QTest::newRow("same name, cancel") << QStringLiteral("name") << int(Cancel);
        QTest::newRow("same name, replace") << QStringLiteral("name") << int(Replace);
        QTest::newRow("same name, only new") << QStringLiteral("name") << int(OnlyNew);
        QTest::newRow("same content, cancel") << QStringLiteral("content") << int(Cancel);
        QTest::newRow("same content, replace") << QStringLiteral("content") << int(Replace);
        QTest::newRow("same content, only new") << QStringLiteral("content") << int(OnlyNew);
        QTest::newRow("two same-name runs, replace") << QStringLiteral("two names") << int(Replace);
        QTest::newRow("same file again, replace") << QStringLiteral("name and content") << int(Replace);
    }
    // Sets up one kind of conflict, answers the question in one way and checks its text, the
    // result box and what is left in the database. Three outcomes return early: cancelled, nothing
    // new, and new bookings beside the old ones. The code at the end is therefore reached only
    // after a replacement.
    void conflict_question_and_replacement() {
        QFETCH(QString, conflict);
        QFETCH(int, choice);
        QString file;
        int earlier_runs = 1;
        QString expected_question;
        // True for "content" and also for "name and content", since both contain the word.
        const bool same_content = conflict.contains(QLatin1String("content"));
        if (conflict == QLatin1String("content")) {
            const QString first = write_bank_csv(path(QStringLiteral("alt/auszug.csv")), three_rows());
            import_service::import_csv(first);
            // The copy has another name, so only the identical content can reveal the conflict.
            file = path(QStringLiteral("auszug_kopie.csv"));
            QVERIFY(QFile::copy(first, file));
            expected_question = SAME_CONTENT.arg(1) + QStringLiteral("\n\n") + REPLACE_TAIL;
        } else if (conflict == QLatin1String("name and content")) {
            // Found by name and by content: still one earlier import.
            file = write_bank_csv(path(QStringLiteral("auszug.csv")), three_rows());
            import_service::import_csv(file);
            // Although the name matches as well, only the sentence about the content is expected.
            expected_question = SAME_CONTENT.arg(1) + QStringLiteral("\n\n") + REPLACE_TAIL;
        } else {
            // With "two names" the loop writes alt0/auszug.csv and alt1/auszug.csv. The file names
            // are equal, but the different tags give each run its own rows, so these runs conflict
            // by name and not by content.
            earlier_runs = conflict == QLatin1String("two names") ? 2 : 1;
            for (int i = 0; i < earlier_runs; ++i) {
                import_service::import_csv(write_bank_csv(path(QStringLiteral("alt%1/auszug.csv").arg(i)),
                                                          three_rows(QStringLiteral("alt%1").arg(i))));
            }
            file = write_bank_csv(path(QStringLiteral("neu/auszug.csv")), three_rows(QStringLiteral("neu")));
            expected_question = SAME_NAME.arg(earlier_runs) + QStringLiteral("\n\n") + REPLACE_TAIL;
        }
        const auto before = data_counts();
        // Kept so that the end of the test can tell a new import from an old one that was merely
        // left in place.
        const auto old_ids = database::fetch_all(QStringLiteral("SELECT id FROM imports ORDER BY id"));

        StartTabHarness h;
        answer_file(file);
        answer_options();
        answer_preview();
        prompts::answer_choice(choice);
        h.tab->import_file();

        // The question is the fourth prompt, after file dialog, options and preview, so it has
        // index 3.
        const auto& question = prompts::history().at(3);
        QCOMPARE(question.kind, prompts::Kind::Question);
        QCOMPARE(question.title, QStringLiteral("Vorhandenen Import ersetzen?"));
        QCOMPARE(question.text, expected_question);
        QCOMPARE(question.buttons, REIMPORT_BUTTONS);
        if (choice == Cancel) {
            // Four prompts mean that the question was the last one and that no box followed the
            // cancel.
            QCOMPARE(prompts::history().size(), size_t(4));
            QCOMPARE(data_counts(), before);
            return;
        }
        if (choice == OnlyNew && same_content) {
            // The same content again: nothing new, said so, nothing changed.
            QCOMPARE(last_shown().title, QStringLiteral("Keine neuen Buchungen"));
            QCOMPARE(data_counts(), before);
            QCOMPARE(h.refresh_all_calls, 0);
            return;
        }
        QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
        // For two earlier runs of the same name, Replace gives 2 and the result box must say so.
        // OnlyNew gives 0, and result_text() then leaves that line out.
        const int replaced = choice == Replace ? earlier_runs : 0;
        QCOMPARE(last_shown().text,
                 result_text(QFileInfo(file).fileName(), 3, 3, 0, replaced, import_service::load_import_options()));
        const auto runs = database::fetch_all(QStringLiteral("SELECT id FROM imports"));
        if (choice == OnlyNew) {
            // The earlier import stays; the new bookings come beside it.
            QCOMPARE(runs.size(), old_ids.size() + 1);
            // Each run brought three bookings of its own. With one earlier run that makes 3 * (1 +
            // 1) = 6.
            QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3 * (earlier_runs + 1)));
            return;
        }
        // Only the new run and its bookings are left.
        QCOMPARE(runs.size(), size_t(1));
        // A single remaining run is not enough as proof, because it could be an old one. Its id
        // must differ from every id noted before.
        for (const auto& old : old_ids) QVERIFY(runs.front().at(0) != old.at(0));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
    }

    void cancelling_the_running_import_keeps_everything() {
        // An earlier run to replace, so that a cancel must also bring it back.
        const QString earlier =
            write_bank_csv(path(QStringLiteral("alt/auszug.csv")), three_rows(QStringLiteral("alt")));
        import_service::import_csv(earlier);
        const QString file = write_bank_csv(path(QStringLiteral("neu/auszug.csv")), three_rows(QStringLiteral("neu")));
        const auto before = data_counts();
        // Joins id, amount and category of all bookings into one string, so that changed contents
        // are noticed even when the counts agree. COALESCE is needed because joining with NULL
        // gives NULL in SQL, and group_concat would then skip every booking without a category.
        const QString fingerprint =
            database::fetch_all(QStringLiteral("SELECT group_concat(id || ':' || amount || ':' || "
                                               "COALESCE(category_id, ''), ',') FROM transactions"))
                .front()
                .at(0)
                .toString();

        StartTabHarness h;
        answer_file(file);
        answer_options();
        answer_preview();
        prompts::answer_choice(Replace);
        // The user presses "Abbrechen" in the progress dialog as soon as it exists.
        bool pressed = false;
        // import_file() does not return until the flow has ended, so the press has to come from an
        // event handled during the call. With an interval of 0 the timer fires whenever the event
        // loop has nothing else to do.
        QTimer presser;
        connect(&presser, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                // The timer fires again and again and sees all top-level windows. Windows of other
                // types give a null pointer here, and the flag makes sure that cancel is pressed
                // only once.
                if (!dialog || pressed) continue;
                // Only the first line of the label is compared, whatever text may follow it.
                QCOMPARE(dialog->labelText().section(QLatin1Char('\n'), 0, 0),
                         QStringLiteral("Buchungen werden importiert …"));
                if (const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR"); !dir.isEmpty()) {
                    // The picture has to be taken before cancel(), which resets the progress
                    // dialog and hides it.
                    dialog->show();
                    dialog->grab().save(QDir(dir).filePath(QStringLiteral("import_progress.png")));
                }
                dialog->cancel();
                pressed = true;
            }
        });
        presser.start(0);
        h.tab->import_file();
        presser.stop();

        // Proves that the progress dialog appeared and was cancelled from here.
        QVERIFY(pressed);
        QCOMPARE(last_shown().title, QStringLiteral("Import abgebrochen"));
        QCOMPARE(last_shown().text, import_service::IMPORT_CANCELLED);
        QCOMPARE(data_counts(), before);
        QCOMPARE(database::fetch_all(QStringLiteral("SELECT group_concat(id || ':' || amount || ':' || "
                                                    "COALESCE(category_id, ''), ',') FROM transactions"))
                     .front()
                     .at(0)
                     .toString(),
                 fingerprint);
        QCOMPARE(h.refresh_all_calls, 0);
        // overrideCursor() returns null only when no override is active, so a busy cursor left
        // behind by the cancelled import would fail here.
        QVERIFY(!QApplication::overrideCursor());
    }

    void dialogs_say_what_was_detected_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("detected");
        // Says whether the separator can be chosen. That makes sense for a CSV file, while camt
        // and MT940 have a fixed structure.
        QTest::addColumn<bool>("text_settings");
        QTest::newRow("bank CSV below a preamble")
            << "banks/dkb_2023.csv"
            << "Erkanntes Format: DKB | Kopfzeile: Zeile 5 | Zeichensatz: UTF-8 mit BOM | Trennzeichen: Semikolon (;)"
            << true;
        QTest::newRow("camt") << "statements/camt053_batch.xml"
                              << "Erkanntes Format: camt.053" << false;
        QTest::newRow("MT940") << "statements/mt940_two_statements.sta"
                               << "Erkanntes Format: MT940" << false;
    }
    void dialogs_say_what_was_detected() {
        QFETCH(QString, fixture);
        QFETCH(QString, detected);
        QFETCH(bool, text_settings);
        StartTabHarness h;
        // The fixture is used where it lies, without a copy, because the preview is cancelled and
        // nothing is imported.
        answer_file(test_support::fixture_path(fixture));
        QString options_text;
        // Starts as the opposite of the expected value, so an options callback that never ran
        // cannot pass unnoticed.
        bool separator_enabled = !text_settings;
        answer_options(true, [&](ImportOptionsDialog& d) {
            // isVisibleTo() tells whether the label would be visible if the dialog were, so the
            // answer does not depend on the dialog being on screen. A hidden label counts as no
            // text.
            options_text = d.detected_label->isVisibleTo(&d) ? d.detected_label->text() : QString();
            separator_enabled = d.separator_combo->isEnabled();
        });
        QString preview_text;
        answer_preview(
            false, [&](ImportPreviewDialog& p) { preview_text = p.layout_label ? p.layout_label->text() : QString(); });
        h.tab->import_file();
        QCOMPARE(options_text, detected);
        QCOMPARE(separator_enabled, text_settings);
        // The preview may add more after the detected format, so only the beginning is compared.
        QVERIFY2(preview_text.startsWith(detected), qPrintable(preview_text));
    }

    void bad_value_is_refused_before_anything_is_replaced() {
        // An earlier import with the same file name exists, so a replacement would be due if the
        // flow got past the preview.
        import_service::import_csv(write_bank_csv(path(QStringLiteral("alt/auszug.csv")), three_rows()));
        auto rows = three_rows(QStringLiteral("neu"));
        rows[2].amount = QStringLiteral("viel");
        const QString file = write_bank_csv(path(QStringLiteral("neu/auszug.csv")), rows);
        StartTabHarness h;
        answer_file(file);
        answer_options();
        QString listed;
        answer_preview(false, [&](ImportPreviewDialog& p) {
            listed = p.unreadable_label ? p.unreadable_label->text() : QString();
        });
        h.tab->import_file();
        // The preview names the row as a spreadsheet shows it; cancelled there, no replacement was asked for.
        QCOMPARE(last_shown().title, QStringLiteral("Import-Vorschau"));
        QVERIFY2(listed.contains(QStringLiteral("Zeile 4: Ungültiger Betrag: viel")), qPrintable(listed));
        // The earlier import and its three bookings must still be there.
        QCOMPARE(test_support::count_rows(QStringLiteral("imports")), qint64(1));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
        QCOMPARE(h.refresh_all_calls, 0);
    }

    void import_without_any_account() {
        // Deletes the first account listed. The next check makes sure that it was the only one,
        // since the test would otherwise not cover the empty list.
        QVERIFY(account_service::delete_account(account_service::list_accounts(true).front().id).first);
        QVERIFY(account_service::list_accounts(true).empty());
        const QString file = write_bank_csv(path(QStringLiteral("ohne_konto.csv")), three_rows());
        StartTabHarness h;
        answer_file(file);
        int offered = -1;
        // Starts with a value that cannot be the expected one. Only the callback can turn it into
        // an empty optional.
        std::optional<qint64> chosen = 42;
        answer_options(true, [&](ImportOptionsDialog& d) {
            offered = d.account_combo->count();
            chosen = d.selected_account_id();
        });
        answer_preview();
        h.tab->import_file();
        QCOMPARE(offered, 0);
        QCOMPARE(chosen, std::optional<qint64>());
        // An empty account list must not stop the import.
        QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
    }

    void chosen_account_is_used() {
        const qint64 savings = account_service::create_account(QStringLiteral("Aaa Sparkonto"));
        const QString file = write_bank_csv(path(QStringLiteral("spar.csv")), three_rows());
        StartTabHarness h;
        answer_file(file);
        answer_options(true, [&](ImportOptionsDialog& d) {
            // The account is looked up by its id, not by its position, so the sorting of the list
            // does not matter. The id is wrapped as qint64 to match the type of the stored data.
            d.account_combo->setCurrentIndex(d.account_combo->findData(QVariant::fromValue<qint64>(savings)));
        });
        answer_preview();
        h.tab->import_file();
        // The query needs no condition, because this test makes only one import.
        const auto row = database::fetch_one(QStringLiteral("SELECT account_id FROM imports"));
        QVERIFY(row.has_value());
        QCOMPARE(row->at(0).toLongLong(), savings);
    }

    void preview_shows_headers_and_aligned_amounts() {
        auto rows = three_rows();
        rows[0].category = QStringLiteral("Lebensmittel");
        const QString file = write_bank_csv(path(QStringLiteral("vorschau.csv")), rows, true);
        StartTabHarness h;
        answer_file(file);
        answer_options();
        QStringList headers;
        QString file_text, options_text, hint_text;
        Qt::Alignment amount_alignment, party_alignment;
        QString first_amount, first_amount_raw, first_date;
        // The widgets are read while the dialog is open and their values copied out, because the
        // checks after import_file() can no longer rely on the dialog.
        answer_preview(false, [&](ImportPreviewDialog& d) {
            for (int c = 0; c < d.table->columnCount(); ++c) headers << d.table->horizontalHeaderItem(c)->text();
            file_text = d.file_label->text();
            options_text = d.options_label->text();
            hint_text = d.hint_label->text();
            // Columns are found by their header, so their order is free. The headers looked up
            // here must exist, because indexOf() otherwise gives -1 and item() returns null for
            // it.
            const int amount = headers.indexOf(QStringLiteral("Betrag"));
            first_amount = d.table->item(0, amount)->text();
            first_amount_raw = d.table->item(0, amount)->toolTip();
            first_date = d.table->item(0, headers.indexOf(QStringLiteral("Buchungstag")))->text();
            amount_alignment = Qt::Alignment(d.table->item(0, amount)->textAlignment());
            party_alignment = Qt::Alignment(
                d.table->item(0, headers.indexOf(QStringLiteral("Name Zahlungsbeteiligter")))->textAlignment());
            QVERIFY(!d.table->verticalHeader()->isVisible());
            QCOMPARE(d.table->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(d.table->rowCount(), 3);
        });
        h.tab->import_file();
        for (const QString& german :
             {QStringLiteral("Buchungstag"), QStringLiteral("Valutadatum"), QStringLiteral("Name Zahlungsbeteiligter"),
              QStringLiteral("IBAN Zahlungsbeteiligter"), QStringLiteral("BIC (SWIFT-Code) Zahlungsbeteiligter"),
              QStringLiteral("Buchungstext"), QStringLiteral("Verwendungszweck"), QStringLiteral("Betrag"),
              QStringLiteral("Währung"), QStringLiteral("Saldo nach Buchung")}) {
            QVERIFY2(headers.contains(german), qPrintable(german));
        }
        // The template's columns under German names, never the internal ones.
        for (const QString& german : {QStringLiteral("Kategorie"), QStringLiteral("Konto"), QStringLiteral("Notiz"),
                                      QStringLiteral("Belegnummer")}) {
            QVERIFY2(headers.contains(german), qPrintable(german));
        }
        for (const QString& internal : {QStringLiteral("category_name"), QStringLiteral("account_name"),
                                        QStringLiteral("note"), QStringLiteral("receipt_number")}) {
            QVERIFY2(!headers.contains(internal), qPrintable(internal));
        }
        // The file has only three rows, so the total and the number of previewed rows are the
        // same.
        QCOMPARE(file_text, QStringLiteral("Datei: vorschau.csv | Zeilen insgesamt: 3 | Vorschau: erste 3 Zeilen"));
        QCOMPARE(options_text, QStringLiteral("Aktive Import-Einstellungen: ") +
                                   import_service::preview_csv(file).options_description);
        QCOMPARE(hint_text, QStringLiteral("Bitte prüfen Sie vor dem Import, ob Spalten, Texte, Beträge und "
                                           "Datumswerte korrekt aussehen."));
        QVERIFY(!first_amount.isEmpty());
        // Parsed as the bookings tab shows them; the file's text on hover.
        QCOMPARE(first_amount, formatting::format_euro(import_service::build_transaction_record(
                                                           import_service::preview_csv(file).preview_rows[0], {})
                                                           .amount));
        QVERIFY2(first_amount.contains(QStringLiteral("€")), qPrintable(first_amount));
        QVERIFY2(first_amount_raw.startsWith(QStringLiteral("In der Datei: ")), qPrintable(first_amount_raw));
        // The pattern is anchored at both ends: 01.03.2026 matches, while 2026-03-01 or a date
        // followed by a time does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$")).match(first_date).hasMatch(),
                 qPrintable(first_date));
        QCOMPARE(amount_alignment, Qt::AlignRight | Qt::AlignVCenter);
        // Only right alignment is ruled out, because a cell without an explicit horizontal
        // alignment is also correct for text.
        QVERIFY(!(party_alignment & Qt::AlignRight));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(0));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// after the class because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestImportFlow)
#include "test_import_flow.moc"
