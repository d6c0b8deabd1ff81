// One household's session through the real main window, as a user would run
// it: two bank files of two accounts, a new category, a rule, a split, a
// budget, the cash template filled and imported, the reports of the year with
// both exports, and a backup that brings a deleted import back.
// With SALDARIUM_SCREENSHOT_DIR set, every tab and every dialog is saved there
// as a PNG on the way (for looking at the screens; CI leaves it unset).
#include "app/clock.h"
#include "app/formatting.h"
#include "app/import_service/xlsx_reader.h"
#include "app/reporting.h"
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/dialogs/add_category_dialog.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/dialogs/help_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/help_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/transactions_columns.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/tutorial_tab.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/widget_reading.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <zip.h>

using import_ui::BankRow;
using prompts::answer_dialog;
using prompts::answer_file;
using prompts::answer_question;

namespace {

// ---- screenshots -------------------------------------------------------------

QString screenshot_dir() { return qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR"); }

// Runs on through the whole test, so the file names sort in the order in which the screens were
// reached.
int shot_number = 0;

// Does nothing, and does not count the shot either, when no folder is set. Otherwise the number is
// padded to two digits: a third shot named tab_budget is saved as 03_tab_budget.png.
void shoot(QWidget& widget, const QString& name) {
    const QString dir = screenshot_dir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // Pending layout and paint events must be handled before the grab, or the picture could show
    // the state before the last change.
    QApplication::processEvents();
    widget.grab().save(QStringLiteral("%1/%2_%3.png").arg(dir).arg(++shot_number, 2, 10, QLatin1Char('0')).arg(name));
}

// A scripted dialog is shown as the user would see it before it is filled.
void show_dialog(QDialog& dialog, const QString& name) {
    // A handler gets the dialog before anyone has opened it on the screen, so it is shown here
    // first; without that the shot would lack its final layout.
    dialog.show();
    QApplication::processEvents();
    shoot(dialog, QStringLiteral("dialog_") + name);
}

// ---- widget helpers ------------------------------------------------------------

// Problems seen inside dialog handlers (which cannot use QVERIFY); checked afterwards.
QStringList handler_problems;

// Chooses an entry by its visible text. A null box and a missing entry are treated alike: index
// -1, a note in handler_problems, and the box stays as it was. The test goes on, and the check
// after the handler reports the note.
bool pick_text(QComboBox* box, const QString& text) {
    const int index = box ? box->findText(text) : -1;
    if (index < 0) {
        handler_problems << QStringLiteral("entry \"%1\" not offered").arg(text);
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

// Like pick_text, but by the value stored with the entry, such as a category id or a key like
// "monthly", so it does not depend on the wording shown. Ids must come as 64-bit values, as the
// callers pass them.
bool pick_data(QComboBox* box, const QVariant& data) {
    const int index = box ? box->findData(data) : -1;
    if (index < 0) {
        handler_problems << QStringLiteral("value \"%1\" not offered").arg(data.toString());
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

// Clicks the real button, so the dialog's own checks run as they do for a user. If the dialog
// refuses the input it stays open and its result remains Rejected, which the handlers then return
// through d.result().
void click_ok(QDialogButtonBox* box) {
    if (QPushButton* ok = box ? box->button(QDialogButtonBox::Ok) : nullptr) {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        handler_problems << QStringLiteral("no OK button");
    }
}

// Casts the dialog a handler was given to the class it expects. If another dialog came up, its
// class name is noted and null is returned; each handler that uses this then returns Rejected at
// once, so the click that opened the dialog can end and the note can be reported.
template <typename Dialog>
Dialog* as(QDialog& dialog) {
    auto* typed = qobject_cast<Dialog*>(&dialog);
    if (!typed) handler_problems << QStringLiteral("unexpected dialog %1").arg(dialog.metaObject()->className());
    return typed;
}

// Finds a menu action by its object name. The callers use the result without a null check, so a
// renamed action has to be renamed here as well.
QAction* action(MainWindow& window, const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }

using widget_reading::row_with;

// Reads the list afresh on each call, so a category created a moment ago is found. The path has to
// match in full: the new category is "Freizeit > Sport", not "Sport". Returns 0 if there is none,
// which is why the callers check for an id above 0.
qint64 category_id(const QString& path) {
    for (const auto& category : reporting::list_categories_for_combo()) {
        if (category.path == path) return category.id;
    }
    return 0;
}

// ---- the template, filled in as a spreadsheet program would ---------------------

QByteArray zip_read(const QString& path, const char* entry) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(archive, entry, 0, &st) == 0) {
        if (zip_file_t* file = zip_fopen(archive, entry, 0)) {
            // The size in the stat is the unpacked one, so a single read has to fill the buffer
            // exactly; anything less is dropped instead of being handed on as half a sheet.
            out.resize(qsizetype(st.size));
            if (zip_fread(file, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return out;
}

// Replaces one entry in an existing archive and leaves the others as they are. Flag 0 means that
// the archive is not created when missing, and an entry that is not there yet counts as a failure.
bool zip_write(const QString& path, const char* entry, const QByteArray& bytes) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive) return false;
    const zip_int64_t index = zip_name_locate(archive, entry, 0);
    // The last argument 0 leaves the buffer in the caller's hands: libzip neither copies nor frees
    // it. The bytes are read only in zip_close, so they must live until then, which the reference
    // parameter ensures.
    zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    bool ok = index >= 0 && source && zip_file_replace(archive, zip_uint64_t(index), source, 0) == 0;
    // After a successful replace the archive owns the source and frees it itself. Only when the
    // replace failed or was never tried does it still belong to this function.
    if (!ok && source) zip_source_free(source);
    // The new archive is written here, not at the replace. When zip_close fails the handle stays
    // open, so zip_discard has to release it, and the earlier success no longer counts.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        ok = false;
    }
    return ok;
}

// Numbers as <v>, texts as inline strings; the cell keeps its style.
bool fill_cell(QString& sheet, const QString& ref, const QVariant& value) {
    // Matches the cell either empty or with a whole number in it, which may be an index into the
    // shared strings. Group 1 is the style attribute, kept for the new cell. A cell that the sheet
    // does not contain gives false; none is added.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"( s=\"\\d+\")?(/>|( t=\"s\")?><v>\\d+</v></c>)").arg(ref));
    const auto match = re.match(sheet);
    if (!match.hasMatch()) return false;
    QString cell;
    // The type of the value decides, not its look: a date serial must be passed as the double
    // 46097.0, because an int would be written as text.
    if (value.typeId() == QMetaType::Double) {
        // 17 significant digits bring a double back unchanged: 46097.0 is written as 46097, and
        // -8.4 as -8.4000000000000004.
        cell =
            QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, match.captured(1)).arg(value.toDouble(), 0, 'g', 17);
    } else {
        // All three parts go in with one arg call, so a percent sign in the value is not taken for
        // a placeholder. Escaping keeps characters such as an ampersand from breaking the XML.
        cell = QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t>%3</t></is></c>")
                   .arg(ref, match.captured(1), value.toString().toHtmlEscaped());
    }
    sheet.replace(match.capturedStart(), match.capturedLength(), cell);
    return true;
}

// ---- what the tabs show ----------------------------------------------------------

struct Figures {
    QString start_count, start_income, start_expense, start_warning;
    int booking_rows = 0;
    double booking_total = 0.0;
    QString report_summary;

    bool operator==(const Figures&) const = default;
};

// Collects the figures from the widgets and not from the database, so a tab that fails to refresh
// is noticed. The tab that was open is open again afterwards, and the steps rely on that.
Figures read_figures(MainWindow& window) {
    // Tabs refresh when shown: look at each as a user would, then go back.
    QWidget* const current = window.tabs->currentWidget();
    // Selecting the tab that is already open shows nothing new, yet no tab is missed. If the Start
    // tab is open, its turn in the loop has no effect, but the return to it after the other two
    // shows it again.
    for (QWidget* tab : {static_cast<QWidget*>(window.start_tab), static_cast<QWidget*>(window.transactions_tab),
                         static_cast<QWidget*>(window.reports_tab)})
        window.tabs->setCurrentWidget(tab);
    window.tabs->setCurrentWidget(current);
    Figures f;
    f.start_count = window.start_tab->transactions_value->text();
    f.start_income = window.start_tab->income_value->text();
    f.start_expense = window.start_tab->expense_value->text();
    f.start_warning = window.start_tab->warning_value->text();
    const QAbstractItemModel* bookings =
        window.transactions_tab->findChild<QTableView*>(QStringLiteral("transactions_table"))->model();
    // The column is looked up by key, so the test does not depend on the order of the columns.
    const int amount = transactions_columns::column_index(QStringLiteral("amount"));
    f.booking_rows = bookings->rowCount();
    // Adds the numbers behind the cells, not their formatted text. The sum covers the rows the
    // table shows, so a filter that hides bookings would make count and total fail.
    for (int row = 0; row < bookings->rowCount(); ++row)
        f.booking_total += bookings->index(row, amount).data(Qt::UserRole).toDouble();
    // Adding doubles leaves tiny remainders. Rounding to cents removes them, which the exact
    // comparison of two readings before and after the restore needs.
    f.booking_total = formatting::round_cents(f.booking_total);
    f.report_summary = window.reports_tab->findChild<QLabel*>(QStringLiteral("reports_summary_label"))->text();
    return f;
}

// The values CHECK_FIGURES compares with a reading. Expenses are negative, so income plus expense
// is the balance. The check is a macro because QCOMPARE returns from the function it stands in: in
// a helper function it would leave just the helper, and the test would run on.
struct Expected {
    int count;
    double income, expense;  // all bookings, by the sign of each booking
    // The reports tab's period; like the Start tab it counts whole bookings by
    // their sign, so with "Alle" the figures are the Start tab's.
    double report_income, report_expense;
    // Steps without an exceeded budget leave this value out and get the text of the quiet state.
    QString warning = QStringLiteral("Keine Überschreitungen");
};

// Uses the app's own formatter, so the comparisons test the amounts and not the way they are
// written.
QString euro(double value) { return formatting::format_euro(value); }

// The end of the summary line; its beginning names the period and changes with the choice.
// Expenses are added with their sign: 4950.00 and -477.30 give a balance of 4472.70.
QString summary_tail(double income, double expense) {
    return QStringLiteral("Einnahmen gesamt: %1 | Ausgaben gesamt: %2 | Saldo: %3")
        .arg(euro(income), euro(expense), euro(formatting::round_cents(income + expense)));
}

// The checks after every step: Start tab figures, bookings table, reports summary.
#define CHECK_FIGURES(window, e)                                                                  \
    do {                                                                                          \
        const Figures f_ = read_figures(window);                                                  \
        QCOMPARE(f_.start_count, QString::number((e).count));                                     \
        QCOMPARE(f_.start_income, euro((e).income));                                              \
        QCOMPARE(f_.start_expense, euro((e).expense));                                            \
        QCOMPARE(f_.start_warning, (e).warning);                                                  \
        QCOMPARE(f_.booking_rows, (e).count);                                                     \
        QCOMPARE(f_.booking_total, formatting::round_cents((e).income + (e).expense));            \
        QVERIFY2(f_.report_summary.endsWith(summary_tail((e).report_income, (e).report_expense)), \
                 qPrintable(f_.report_summary));                                                  \
    } while (false)

// The newest entry of the prompt history, often the closing message of a step. The history must
// not be empty, so something has to be shown between prompts::clear() and this call.
const prompts::Shown& last_shown() { return prompts::history().back(); }

// ---- the statements --------------------------------------------------------------

std::vector<BankRow> girokonto_rows() {
    return {{QStringLiteral("12.03.2025"),
             QStringLiteral("Rewe Markt"),
             QStringLiteral("Einkauf Vorjahr"),
             QStringLiteral("-70,00"),
             {}},
            {QStringLiteral("15.01.2026"),
             QStringLiteral("Arbeitgeber GmbH"),
             QStringLiteral("Gehalt Januar"),
             QStringLiteral("2.450,00"),
             {}},
            {QStringLiteral("20.01.2026"),
             QStringLiteral("Sportverein Blau-Weiß"),
             QStringLiteral("Mitgliedsbeitrag 2026"),
             QStringLiteral("-120,00"),
             {}},
            {QStringLiteral("03.02.2026"),
             QStringLiteral("Rewe Markt"),
             QStringLiteral("Einkauf"),
             QStringLiteral("-64,30"),
             {}},
            {QStringLiteral("15.02.2026"),
             QStringLiteral("Arbeitgeber GmbH"),
             QStringLiteral("Gehalt Februar"),
             QStringLiteral("2.450,00"),
             {}},
            {QStringLiteral("02.03.2026"),
             QStringLiteral("Rewe Markt"),
             QStringLiteral("Wocheneinkauf"),
             QStringLiteral("-85,20"),
             {}},
            {QStringLiteral("10.03.2026"),
             QStringLiteral("Fitnessstudio Aktiv"),
             QStringLiteral("Monatsbeitrag März"),
             QStringLiteral("-39,90"),
             {}}};
}

// Three bookings, 50.00 in and 155.00 out. Their purposes do not occur in the other statement,
// which lets the test tell the two accounts apart by purpose alone.
std::vector<BankRow> vereinskonto_rows() {
    return {{QStringLiteral("05.03.2026"),
             QStringLiteral("Stadtwerke"),
             QStringLiteral("Strom März"),
             QStringLiteral("-95,00"),
             {}},
            {QStringLiteral("08.03.2026"),
             QStringLiteral("Mitglied Müller"),
             QStringLiteral("Spende"),
             QStringLiteral("50,00"),
             {}},
            {QStringLiteral("14.03.2026"),
             QStringLiteral("Sportverein Blau-Weiß"),
             QStringLiteral("Hallenmiete"),
             QStringLiteral("-60,00"),
             {}}};
}

}  // namespace

// All steps are in one test slot because each builds on the data left by the one before. Qt Test
// runs initTestCase once before it and init directly before the slot.
class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // QTEST_MAIN creates a plain QApplication, so the app's stylesheet has to be set here for
        // the window to look as it does in the program.
        qApp->setStyleSheet(style::APP_STYLESHEET);
        // Dialogs, file choices and questions are answered from the queues filled by the test;
        // without this the first one would wait for a user.
        prompts::set_scripted(true);
        // The fixed time is behind several expected texts: the last import at 17.03.2026 10:00,
        // the stamp 20260317_100000 in the suggested template name, the current year ending on
        // 2026-03-17, and March as the month of the budget.
        appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 0)));
    }
    void cleanupTestCase() { appclock::reset(); }
    void init() {
        // Drops answers and history left over, so that neither a stale answer nor an old message
        // can be taken for one of this test.
        prompts::clear();
        handler_problems.clear();
    }

    void household_year_from_empty_folder_to_restored_backup();
};

// Each step first queues its answers and then clicks, because the click returns only when the
// dialogs it opened are done. The answers must be queued in the order in which the prompts appear.
// Handlers may hold references to local variables, since they run during that click.
void TestEndToEnd::household_year_from_empty_folder_to_restored_backup() {
    // ---- 1. empty data folder -------------------------------------------------------
    test_support::DataFolder folder;
    const QString export_dir = folder.temp_path(QStringLiteral("Auswertungen"));
    // The template, the workbook and the PDF are all written to this folder later on.
    QDir().mkpath(export_dir);
    // Read before the window exists: with the setting on, the short help comes up with the window
    // and its answer must be waiting by then. With the setting off, the help is opened from the
    // menu further down, so it is seen once either way.
    const bool help_on_start = settings_service::load_app_settings().show_help_on_start;
    if (help_on_start) {
        answer_dialog([](QDialog& d) {
            show_dialog(d, QStringLiteral("kurzhilfe"));
            d.reject();
            return int(QDialog::Rejected);
        });
    }
    MainWindow window;
    window.show();
    // The window has its final size only once it is on the screen, so the size is checked after
    // this.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Nine tenths of the test's 1920 x 1080 screen.
    QCOMPARE(window.size(), QSize(1728, 972));
    QCOMPARE(window.tabs->currentWidget(), window.start_tab);
    QCOMPARE(window.start_tab->last_import_value->text(), QStringLiteral("Noch kein Import"));
    // The second pair of parentheses is needed: the preprocessor would otherwise split the braced
    // list at its commas into several macro arguments.
    CHECK_FIGURES(window, (Expected{0, 0.0, 0.0, 0.0, 0.0}));
    QCOMPARE(window.imports_tab->table->rowCount(), 0);
    shoot(window, QStringLiteral("tab_start_leer"));

    // The export folder is set the way a user sets it: in the settings dialog.
    answer_dialog([&](QDialog& d) {
        auto* dialog = as<SettingsDialog>(d);
        if (!dialog) return int(QDialog::Rejected);
        show_dialog(d, QStringLiteral("einstellungen"));
        // Spaces are put around the path on purpose. The comparison with the stored setting below
        // holds only if they are removed before saving.
        dialog->export_directory_edit->setText(QStringLiteral("  ") + export_dir + QStringLiteral(" "));
        click_ok(d.findChild<QDialogButtonBox*>(QStringLiteral("settings_buttons")));
        return d.result();
    });
    action(window, "action_app_settings")->trigger();
    // Follows the click directly. If a handler ran into trouble, this names the cause, where the
    // checks after it would show just a missing message.
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(last_shown().title, QStringLiteral("Einstellungen gespeichert"));
    QCOMPARE(settings_service::load_app_settings().export_directory, export_dir);
    if (!help_on_start) {
        // The short help once, from the menu.
        answer_dialog([](QDialog& d) {
            show_dialog(d, QStringLiteral("kurzhilfe"));
            d.reject();
            return int(QDialog::Rejected);
        });
        action(window, "action_quick_help")->trigger();
        QCOMPARE(last_shown().dialog_class, QStringLiteral("HelpDialog"));
    }

    // ---- 2. two bank files of two accounts --------------------------------------------
    const QString giro_file =
        import_ui::write_bank_csv(folder.temp_path(QStringLiteral("girokonto_2026.csv")), girokonto_rows());
    const QString verein_file =
        import_ui::write_bank_csv(folder.temp_path(QStringLiteral("vereinskonto_2026.csv")), vereinskonto_rows());

    // The first file goes to the preset account; its button on the Start tab selects the bookings tab.
    prompts::clear();
    // The order of this import: first the file, then the options, then the preview.
    answer_file(giro_file);
    // Filled from inside the handler, because the dialog can no longer be asked once the import
    // has run.
    QString preset_account;
    answer_dialog([&](QDialog& d) {
        auto* options = as<ImportOptionsDialog>(d);
        if (!options) return int(QDialog::Rejected);
        show_dialog(d, QStringLiteral("import_einstellungen"));
        preset_account = options->account_combo->currentText();
        click_ok(options->button_box);
        return d.result();
    });
    // Starts at -1, so a preview that never appeared cannot pass for one with no rows.
    int preview_rows = -1;
    answer_dialog([&](QDialog& d) {
        auto* preview = as<ImportPreviewDialog>(d);
        if (!preview) return int(QDialog::Rejected);
        show_dialog(d, QStringLiteral("import_vorschau"));
        preview_rows = preview->table->rowCount();
        QTest::mouseClick(preview->import_button, Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(window.start_tab->import_button, Qt::LeftButton);
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(window.tabs->currentWidget(), window.transactions_tab);
    QCOMPARE(preset_account, QStringLiteral("Standardkonto"));
    QCOMPARE(preview_rows, 7);
    QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
    QVERIFY2(
        last_shown().text.startsWith(QStringLiteral("Import erfolgreich: girokonto_2026.csv\nZeilen: 7\nImportiert: 7\n"
                                                    "Dubletten übersprungen: 0\n")),
        qPrintable(last_shown().text));
    // Two salaries of 2450.00 make 4900.00; 70.00 + 120.00 + 64.30 + 85.20 + 39.90 make 379.40.
    // The reports tab still covers all dates, so its two figures are the same.
    CHECK_FIGURES(window, (Expected{7, 4900.0, -379.40, 4900.0, -379.40}));
    QCOMPARE(window.start_tab->last_import_value->text(), QStringLiteral("17.03.2026 10:00 Uhr"));

    // The second file goes to a new account, created from the options dialog.
    prompts::clear();
    answer_file(verein_file);
    // The dialogs are nested here, and the outer one takes its answer before the inner one:
    // options, account list, new account. The preview comes last, after all three are closed.
    answer_dialog([&](QDialog& d) {
        auto* options = as<ImportOptionsDialog>(d);
        if (!options) return int(QDialog::Rejected);
        QTest::mouseClick(options->manage_accounts_button, Qt::LeftButton);  // runs the next two handlers
        // Runs after the account list has closed. The entry is found only if the options dialog
        // has reloaded its accounts by then, and it shows the name with the IBAN in brackets.
        pick_text(options->account_combo, QStringLiteral("Vereinskonto (DE02120300000000202051)"));
        click_ok(options->button_box);
        return d.result();
    });
    answer_dialog([&](QDialog& d) {
        auto* manage = as<ManageAccountsDialog>(d);
        if (!manage) return int(QDialog::Rejected);
        show_dialog(d, QStringLiteral("konten_verwalten"));
        QTest::mouseClick(manage->create_button, Qt::LeftButton);
        // The preset account and the new one. The click above returns after the inner dialog is
        // done, so the list must already be up to date while this dialog is still open.
        if (manage->table->rowCount() != 2) handler_problems << QStringLiteral("account list not refreshed");
        shoot(d, QStringLiteral("dialog_konten_verwalten_neu"));
        // Leaving the list this way does not undo the new account: the options handler picks it
        // right afterwards.
        d.reject();
        return int(QDialog::Rejected);
    });
    answer_dialog([&](QDialog& d) {
        auto* account = as<AddAccountDialog>(d);
        if (!account) return int(QDialog::Rejected);
        // The account is named here as the later checks expect it; name and IBAN together form the
        // entry chosen in the options dialog.
        account->name_edit->setText(QStringLiteral("Vereinskonto"));
        account->iban_edit->setText(QStringLiteral("DE02120300000000202051"));
        account->note_edit->setText(QStringLiteral("Kasse des Sportvereins"));
        show_dialog(d, QStringLiteral("konto_anlegen"));
        click_ok(account->button_box);
        return d.result();
    });
    import_ui::answer_preview();
    action(window, "action_import_file")->trigger();
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
    QVERIFY(last_shown().text.startsWith(
        QStringLiteral("Import erfolgreich: vereinskonto_2026.csv\nZeilen: 3\nImportiert: 3\n")));
    // The second file adds 50.00 and -155.00: 4900.00 becomes 4950.00 and -379.40 becomes -534.40.
    CHECK_FIGURES(window, (Expected{10, 4950.0, -534.40, 4950.0, -534.40}));
    window.open_tab(QStringLiteral("imports"));  // it refreshes when shown
    QCOMPARE(window.imports_tab->table->rowCount(), 2);
    {
        // Each file's bookings carry the account chosen for it.
        const auto rows = reporting::list_transactions();
        QCOMPARE(int(rows.size()), 10);
        for (const auto& row : rows) {
            const QString purpose = row.purpose.value_or(QString());
            const bool club = purpose == QLatin1String("Hallenmiete") || purpose == QLatin1String("Spende") ||
                              purpose == QStringLiteral("Strom März");
            QCOMPARE(row.account_name, club ? QStringLiteral("Vereinskonto") : QStringLiteral("Standardkonto"));
        }
    }
    shoot(window, QStringLiteral("tab_buchungen_importiert"));

    // ---- 3. the category "Freizeit > Sport" --------------------------------------------
    window.open_tab(QStringLiteral("categories"));
    // The parent is not created by the test; it has to be among the categories a new data folder
    // starts with.
    const qint64 leisure = category_id(QStringLiteral("Freizeit"));
    QVERIFY(leisure > 0);
    prompts::clear();
    answer_dialog([&](QDialog& d) {
        auto* dialog = as<AddCategoryDialog>(d);
        if (!dialog) return int(QDialog::Rejected);
        QTest::keyClicks(dialog->name_edit, QStringLiteral("Sport"));
        pick_data(dialog->parent_combo, QVariant(leisure));
        show_dialog(d, QStringLiteral("kategorie_anlegen"));
        click_ok(dialog->button_box);
        return d.result();
    });
    QTest::mouseClick(window.categories_tab->add_button, Qt::LeftButton);
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    const qint64 sport = category_id(QStringLiteral("Freizeit > Sport"));
    QVERIFY(sport > 0);
    QVERIFY(window.categories_tab->table->findItems(QStringLiteral("Sport"), Qt::MatchExactly).size() >= 1);
    CHECK_FIGURES(window, (Expected{10, 4950.0, -534.40, 4950.0, -534.40}));  // shows the bookings tab too
    // The list of the filter is filled when the tab is shown, which the check above has just done.
    QVERIFY(window.transactions_tab->category_filter->findText(QStringLiteral("Freizeit > Sport")) >= 0);
    shoot(window, QStringLiteral("tab_kategorien"));

    // ---- 4. a rule, applied to the stored bookings ----------------------------------------
    window.open_tab(QStringLiteral("rules"));
    prompts::clear();
    answer_dialog([&](QDialog& d) {
        auto* dialog = as<AddRuleDialog>(d);
        if (!dialog) return int(QDialog::Rejected);
        // The rule looks for "Sportverein" within the party name. That fits "Sportverein
        // Blau-Weiß" once in each file, with -120.00 and -60.00, hence the two changed bookings
        // below.
        pick_data(dialog->field_combo, QStringLiteral("party_name"));
        pick_data(dialog->operator_combo, QStringLiteral("contains"));
        QTest::keyClicks(dialog->pattern_edit, QStringLiteral("Sportverein"));
        pick_data(dialog->category_combo, QVariant(sport));
        show_dialog(d, QStringLiteral("regel_anlegen"));
        click_ok(dialog->button_box);
        return d.result();
    });
    QTest::mouseClick(window.rules_tab->add_button, Qt::LeftButton);
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(window.rules_tab->table->rowCount(), 1);
    // A rule changes nothing until it is applied.
    QCOMPARE(reporting::list_transactions({.category_id = sport}).size(), size_t(0));
    QTest::mouseClick(window.rules_tab->apply_button, Qt::LeftButton);
    QCOMPARE(last_shown().title, QStringLiteral("Regeln angewendet"));
    QCOMPARE(last_shown().text, QStringLiteral("Geprüfte Buchungen: 10\nNeu zugeordnet oder geändert: 2"));
    QCOMPARE(reporting::list_transactions({.category_id = sport}).size(), size_t(2));
    // Giving a booking a category moves no money, so the figures must be those from before the
    // rule.
    CHECK_FIGURES(window, (Expected{10, 4950.0, -534.40, 4950.0, -534.40}));
    // Accepts the category by its whole path or by its bare name. The stricter check for the whole
    // path follows in the step on the reports.
    QVERIFY(window.reports_tab->detail_table->findItems(QStringLiteral("Freizeit > Sport"), Qt::MatchContains).size() +
                window.reports_tab->detail_table->findItems(QStringLiteral("Sport"), Qt::MatchExactly).size() >=
            1);
    shoot(window, QStringLiteral("tab_regeln"));

    // ---- 5. split one booking -----------------------------------------------------------
    window.open_tab(QStringLiteral("transactions"));
    QTableView* bookings = window.transactions_tab->table;
    const int purpose_column = transactions_columns::column_index(QStringLiteral("purpose"));
    const int split_column = transactions_columns::column_index(QStringLiteral("split_count"));
    // The assign dialog once, cancelled: it must change nothing.
    prompts::clear();
    answer_dialog([](QDialog& d) {
        show_dialog(d, QStringLiteral("kategorie_zuweisen"));
        d.reject();
        return int(QDialog::Rejected);
    });
    bookings->selectRow(row_with(bookings, purpose_column, QStringLiteral("Einkauf")));
    QTest::mouseClick(window.transactions_tab->assign_button, Qt::LeftButton);
    // The dialog itself is the newest entry, so no message followed the cancel.
    QCOMPARE(last_shown().dialog_class, QStringLiteral("AssignCategoryDialog"));

    const qint64 food = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drugstore = category_id(QStringLiteral("Drogerie"));
    QVERIFY(food > 0 && drugstore > 0);
    const int weekly = row_with(bookings, purpose_column, QStringLiteral("Wocheneinkauf"));
    QVERIFY(weekly >= 0);
    bookings->selectRow(weekly);
    QCOMPARE(window.transactions_tab->selected_transaction_ids().size(), size_t(1));
    // The id is kept because the row number may no longer fit after the table has reloaded; the
    // same booking is recognised by it after the split.
    const qint64 weekly_id = window.transactions_tab->selected_transaction_ids().front();
    prompts::clear();
    answer_dialog([&](QDialog& d) {
        auto* dialog = as<SplitTransactionDialog>(d);
        if (!dialog) return int(QDialog::Rejected);
        // Both parts are negative like the booking, and together they make up its amount: -60.20
        // and -25.00 give -85.20.
        const double amounts[] = {-60.20, -25.00};
        const qint64 categories[] = {food, drugstore};
        const char* notes[] = {"Lebensmittel", "Zahnpasta und Seife"};
        // No row is added here: the dialog has to offer two parts from the start. If one is
        // missing, the cast below gives null and pick_data notes the problem.
        for (int row = 0; row < 2; ++row) {
            pick_data(qobject_cast<QComboBox*>(dialog->parts_table->cellWidget(row, 0)),
                      QVariant::fromValue<qlonglong>(categories[row]));
            auto* spin =
                dialog->parts_table->findChildren<QDoubleSpinBox*>(QStringLiteral("split_amount_spin")).value(row);
            // A missing amount field is not reported here, but the remainder checked after the
            // loop is then no longer zero.
            if (spin) spin->setValue(amounts[row]);
            auto* note = dialog->parts_table->findChildren<QLineEdit*>(QStringLiteral("split_note_edit")).value(row);
            if (note) note->setText(QString::fromUtf8(notes[row]));
        }
        // With both amounts set nothing may be left over. Otherwise the whole label goes into the
        // problems, so that the failure shows which sums the dialog saw.
        if (!dialog->total_label->text().endsWith(QStringLiteral("Rest: 0,00 €")))
            handler_problems << dialog->total_label->text();
        show_dialog(d, QStringLiteral("buchung_aufteilen"));
        click_ok(dialog->button_box);
        return d.result();
    });
    QTest::mouseClick(window.transactions_tab->split_button, Qt::LeftButton);
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(last_shown().dialog_class, QStringLiteral("SplitTransactionDialog"));
    // Searched again, since saving the split may have rebuilt the table.
    const int split_row = row_with(bookings, purpose_column, QStringLiteral("Wocheneinkauf"));
    QCOMPARE(widget_reading::text_at(bookings, split_row, split_column), QStringLiteral("2"));
    QCOMPARE(widget_reading::text_at(bookings, split_row, 0), QString::number(weekly_id));
    // The split booking still counts once and with its full -85.20; the parts are not bookings of
    // their own.
    CHECK_FIGURES(window, (Expected{10, 4950.0, -534.40, 4950.0, -534.40}));
    shoot(window, QStringLiteral("tab_buchungen_aufgeteilt"));

    // ---- 6. a budget ------------------------------------------------------------------
    window.open_tab(QStringLiteral("budgets"));
    prompts::clear();
    answer_dialog([&](QDialog& d) {
        auto* dialog = as<AddBudgetDialog>(d);
        if (!dialog) return int(QDialog::Rejected);
        // The budget is put on the category of the larger part of the split. Its limit is entered
        // as a positive amount, although the expenses it is held against are negative.
        pick_data(dialog->category_combo, QVariant(food));
        pick_data(dialog->period_combo, QStringLiteral("monthly"));
        dialog->amount_spin->setValue(50.0);
        dialog->note_edit->setText(QStringLiteral("Wocheneinkäufe"));
        show_dialog(d, QStringLiteral("budget_anlegen"));
        click_ok(dialog->button_box);
        return d.result();
    });
    QTest::mouseClick(window.budgets_tab->add_button, Qt::LeftButton);
    QVERIFY2(handler_problems.isEmpty(), qPrintable(handler_problems.join('\n')));
    QCOMPARE(window.budgets_tab->table->rowCount(), 1);
    // 60,20 € of the split booking went to food this month: over the 50 € budget.
    Expected after_budget{10, 4950.0, -534.40, 4950.0, -534.40, QStringLiteral("⚠ Lebensmittel")};
    CHECK_FIGURES(window, after_budget);
    // Besides its text the label has to carry the property that marks it as a warning.
    QVERIFY(window.start_tab->warning_value->property("warningText").toBool());
    shoot(window, QStringLiteral("tab_budget"));

    // ---- 7. the manual bookings template, filled and imported ------------------------------
    const QString template_file = export_dir + QStringLiteral("/kasse_maerz.xlsx");
    prompts::clear();
    answer_file(export_dir + QStringLiteral("/kasse_maerz"));  // the ending is added
    action(window, "action_create_template")->trigger();
    // The first entry is the file prompt, the last one the closing message. The suggested path
    // shows that the export folder from the settings is used and that the name carries the fixed
    // time.
    QCOMPARE(prompts::history().front().title, QStringLiteral("Excel-Vorlage für manuelle Buchungen speichern"));
    QVERIFY(prompts::history().front().text.startsWith(export_dir +
                                                       QStringLiteral("/manuelle_buchungen_vorlage_20260317_100000")));
    QCOMPARE(last_shown().title, QStringLiteral("Excel-Vorlage erstellt"));
    QVERIFY(QFileInfo::exists(template_file));
    {
        // The sheet is edited as XML inside the archive, so the rest of the workbook stays as the
        // app wrote it.
        QString sheet = QString::fromUtf8(zip_read(template_file, "xl/worksheets/sheet1.xml"));
        QVERIFY(!sheet.isEmpty());
        // 16.03.2026 and 17.03.2026 are the serials 46097 and 46098.
        const std::vector<std::pair<const char*, QVariant>> cells{{"A2", 46097.0},
                                                                  {"B2", 46097.0},
                                                                  {"C2", QStringLiteral("Bäckerei Sonne")},
                                                                  {"D2", QStringLiteral("Barzahlung")},
                                                                  {"E2", QStringLiteral("Kassenzettel Brötchen")},
                                                                  {"F2", -8.4},
                                                                  {"H2", QStringLiteral("Kasse / Bar")},
                                                                  {"I2", QStringLiteral("Lebensmittel")},
                                                                  {"K2", QStringLiteral("K-1001")},
                                                                  {"A3", 46098.0},
                                                                  {"B3", 46098.0},
                                                                  {"C3", QStringLiteral("Kiosk am Markt")},
                                                                  {"D3", QStringLiteral("Barzahlung")},
                                                                  {"E3", QStringLiteral("Zeitschrift")},
                                                                  {"F3", -4.5},
                                                                  {"H3", QStringLiteral("Kasse / Bar")},
                                                                  {"K3", QStringLiteral("K-1002")}};
        // Each cell must already exist in the template; the reference is the failure text, so it
        // is clear which one was missing. Row 2 names a category in I2 and row 3 has none, so the
        // -4.50 stays without a category and appears among those in the reports.
        for (const auto& [ref, value] : cells) QVERIFY2(fill_cell(sheet, QString::fromLatin1(ref), value), ref);
        QVERIFY(zip_write(template_file, "xl/worksheets/sheet1.xml", sheet.toUtf8()));
    }
    // From here on the filled template is imported like any other file, through the same button
    // and the same dialogs as the first bank file.
    answer_file(template_file);
    import_ui::answer_options();
    import_ui::answer_preview();
    QTest::mouseClick(window.start_tab->import_button, Qt::LeftButton);
    QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
    QVERIFY2(last_shown().text.startsWith(
                 QStringLiteral("Import erfolgreich: kasse_maerz.xlsx\nZeilen: 2\nImportiert: 2\n")),
             qPrintable(last_shown().text));
    Expected after_cash{12, 4950.0, -547.30, 4950.0, -547.30, QStringLiteral("⚠ Lebensmittel")};
    // -8.40 and -4.50 are added to -534.40, which gives -547.30. The bakery booking also goes to
    // food, so the budget stays exceeded with 68.60 against 50.00.
    CHECK_FIGURES(window, after_cash);
    {
        // The account typed into the sheet was created by the import.
        QStringList cash;
        for (const auto& row : reporting::list_transactions()) {
            if (row.account_name == QStringLiteral("Kasse / Bar")) cash << row.party_name.value_or(QString());
        }
        cash.sort();
        // Sorted on both sides, so the order in which the bookings are listed does not matter.
        QCOMPARE(cash, (QStringList{QStringLiteral("Bäckerei Sonne"), QStringLiteral("Kiosk am Markt")}));
    }
    window.open_tab(QStringLiteral("imports"));  // it refreshes when shown
    QCOMPARE(window.imports_tab->table->rowCount(), 3);

    // ---- 8. the reports of the current year, with previous year and six months ---------------
    window.open_tab(QStringLiteral("reports"));
    ReportsTab* reports = window.reports_tab;
    import_ui::choose(reports->period_combo, QStringLiteral("current_year"));
    import_ui::choose(reports->compare_combo, QStringLiteral("previous_year"));
    import_ui::choose(reports->history_combo, QStringLiteral("months"));
    // The year begins on 1 January but ends with the fixed day, not with 31 December.
    QCOMPARE(reports->current_date_from(), std::optional<QString>(QStringLiteral("2026-01-01")));
    QCOMPARE(reports->current_date_to(), std::optional<QString>(QStringLiteral("2026-03-17")));
    // The 70 € of March 2025 (still without category) belong to the previous year only.
    Expected year{12, 4950.0, -547.30, 4950.0, -477.30, QStringLiteral("⚠ Lebensmittel")};
    // The Start tab still counts all twelve bookings with -547.30, while the report leaves out the
    // 70.00 of 2025 and comes to -477.30. The two expense figures differ from here on.
    CHECK_FIGURES(window, year);
    QVERIFY2(reports->summary_label->text().startsWith(
                 QStringLiteral("Zeitraum nach Valutadatum: Aktuelles Jahr (01.01.2026")),
             qPrintable(reports->summary_label->text()));
    {
        // Only bookings without a category are left in "Ungeklärt", among them last year's 70 €.
        const int open_row = row_with(reports->compare_table, 0, QStringLiteral("Ungeklärt"));
        QVERIFY2(open_row >= 0, "no comparison row for Ungeklärt");
        // Income of 4950.00 less the expenses without a category: 64.30 + 39.90 + 95.00 + 4.50 =
        // 203.70, which leaves 4746.30. The two sports bookings, the split one and the bakery are
        // not in it, because they have categories.
        QCOMPARE(reports->compare_table->item(open_row, 1)->text(), euro(4746.30));
        QCOMPARE(reports->compare_table->item(open_row, 2)->text(), euro(-70.0));
        // Down to the detail level every row names its category by its whole path.
        QVERIFY(row_with(reports->detail_table, 0, QStringLiteral("Freizeit > Sport")) >= 0);
    }
    // isHidden tells whether the group itself was hidden, regardless of whether its parents are on
    // the screen at the moment.
    QVERIFY(!reports->history_group->isHidden());
    QVERIFY(reports->history_table->rowCount() > 0);
    QVERIFY(reports->budget_table->rowCount() >= 1);
    // The chart's category choice once, cancelled.
    prompts::clear();
    answer_dialog([](QDialog& d) {
        show_dialog(d, QStringLiteral("diagramm_kategorien"));
        d.reject();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(reports->choose_categories_button, Qt::LeftButton);
    QCOMPARE(last_shown().dialog_class, QStringLiteral("CategorySelectionDialog"));
    // A cancelled choice must leave no selection behind, not even an empty one.
    QVERIFY(!reports->selected_chart_categories.has_value());

    // ---- 9. Excel and PDF --------------------------------------------------------------
    const QString excel_file = export_dir + QStringLiteral("/auswertung_2026.xlsx");
    const QString pdf_file = export_dir + QStringLiteral("/auswertung_2026.pdf");
    prompts::clear();
    // Given without an ending. The message below has to name the file with .xlsx, so the ending
    // must have been added before saving.
    answer_file(export_dir + QStringLiteral("/auswertung_2026"));
    QTest::mouseClick(reports->excel_button, Qt::LeftButton);
    QCOMPARE(last_shown().title, QStringLiteral("Export abgeschlossen"));
    QCOMPARE(last_shown().text, QStringLiteral("Die Auswertung wurde gespeichert:\n") + excel_file);
    {
        // Read back: the categories of the year are in it.
        import_service::XlsxWorkbook book(excel_file);
        // The texts of all sheets are put into one list, so the check does not depend on the sheet
        // or cell in which a category stands.
        QStringList texts;
        for (int i = 0; i < book.sheet_names().size(); ++i) {
            for (const auto& row : book.read_sheet(i).rows) {
                for (const auto& cell : row) texts << cell.text;
            }
        }
        QVERIFY(texts.contains(QStringLiteral("Lebensmittel")));
        QVERIFY(texts.contains(QStringLiteral("Ungeklärt")));
    }
    answer_file(pdf_file);
    QTest::mouseClick(reports->pdf_button, Qt::LeftButton);
    QCOMPARE(last_shown().title, QStringLiteral("Export abgeschlossen"));
    QCOMPARE(last_shown().text, QStringLiteral("Die Auswertung wurde gespeichert:\n") + pdf_file);
    // A PDF file starts with these four characters, so this tells a real document from an empty or
    // foreign file without reading its content.
    QVERIFY(test_support::read_file(pdf_file).startsWith("%PDF"));
    // Exporting must change neither the bookings nor the chosen period.
    CHECK_FIGURES(window, year);

    // ---- 10. backup, delete the first import, restore ------------------------------------
    const Figures before_deletion = read_figures(window);
    // The copy is made before the deletion and thus holds all three imports, the rule's results,
    // the split and the budget.
    const QString backup_file = folder.temp_path(QStringLiteral("sicherung_maerz.db"));
    prompts::clear();
    answer_file(backup_file);
    action(window, "action_create_backup")->trigger();
    QCOMPARE(last_shown().title, QStringLiteral("Datensicherung erstellt"));
    QVERIFY(QFileInfo::exists(backup_file));

    window.open_tab(QStringLiteral("imports"));
    QTableWidget* imports = window.imports_tab->table;
    // Column 3 of this table holds the file name.
    const int first_import = row_with(imports, 3, QStringLiteral("girokonto_2026.csv"));
    QVERIFY(first_import >= 0);
    imports->selectRow(first_import);
    // Deleting asks first. Without this Yes waiting in the queue the import would not be removed.
    answer_question(QMessageBox::Yes);
    QTest::mouseClick(window.imports_tab->delete_button, Qt::LeftButton);
    // The question comes second to last in the history and the result last, so this also checks
    // that it was asked before anything was deleted.
    QCOMPARE(prompts::history().at(prompts::history().size() - 2).title, QStringLiteral("Importe löschen?"));
    QCOMPARE(last_shown().title, QStringLiteral("Importe gelöscht"));
    QCOMPARE(last_shown().text, QStringLiteral("Gelöschte Importe: 1\nGelöschte Buchungen: 7"));
    QCOMPARE(imports->rowCount(), 2);
    // Three club bookings and two cash ones are left: 50.00 in, and 155.00 + 12.90 = 167.90 out.
    // The warning is gone too, since the split booking went with its import and food is down to
    // 8.40, under the budget of 50.00.
    CHECK_FIGURES(window, (Expected{5, 50.0, -167.90, 50.0, -167.90}));
    // Makes the comparison after the restore worth something: the deletion has really changed what
    // the tabs show.
    QVERIFY(!(read_figures(window) == before_deletion));
    shoot(window, QStringLiteral("tab_importe_nach_loeschen"));

    // A restore first asks for the file and then for a confirmation.
    answer_file(backup_file);
    answer_question(QMessageBox::Yes);
    action(window, "action_restore_backup")->trigger();
    QCOMPARE(last_shown().title, QStringLiteral("Wiederherstellung abgeschlossen"));
    // The table pointer was taken before the restore, so this relies on the window keeping its
    // widgets and refilling them with the restored data.
    QCOMPARE(imports->rowCount(), 3);
    CHECK_FIGURES(window, year);
    // Goes further than the check above: it compares the whole summary line, with its period, and
    // not just the end of it.
    QCOMPARE(read_figures(window), before_deletion);
    // The categories given by the rule have come back with the bookings, not just the amounts.
    QCOMPARE(reporting::list_transactions({.category_id = sport}).size(), size_t(2));

    // ---- every tab once, for the walk-through -------------------------------------------------
    if (!screenshot_dir().isEmpty()) {
        for (int i = 0; i < window.tabs->count(); ++i) {
            window.tabs->setCurrentIndex(i);
            // The name comes from APP_TABS at the same index, so its order has to be that of the
            // tabs in the window.
            shoot(window, QStringLiteral("tab_") + APP_TABS[size_t(i)].key);
        }
        // Grabs the content widget instead of the window, so parts that lie outside the visible
        // area are in the picture as well.
        shoot(*reports->content, QStringLiteral("tab_reports_ganz"));
    }
}

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
