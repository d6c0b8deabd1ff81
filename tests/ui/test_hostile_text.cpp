// Imported text that looks like markup, a formula or SQL stays text: in the
// tables, message boxes, the chart legend, the PDF and the Excel cells, and the
// database keeps every table.
#include "app/account_service.h"
#include "app/budget_service.h"
#include "app/category_service.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/rule_service.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/dialogs/add_category_dialog.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/dialogs/import_preview_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "export_test_support.h"
#include "support/widget_reading.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Imports a CSV with one booking per hostile text before each test, then looks for the same
// strings, unchanged, in database rows, widgets, recorded prompts and exported files. The bold
// markup is also the name of a category and the pattern of a rule, so the import files the first
// booking under it and the name reaches the reports, the legend and the exports. Order matters in
// the setup: clock, folder, category and rule come before the import, and cleanup() undoes the
// clock and the folder after each test.
const QString BOLD = QStringLiteral("<b>fett</b>");
const QString IMAGE = QStringLiteral("<img src=x>");
// The inner quotes must be doubled in the CSV, which quoted() does.
const QString FORMULA = QStringLiteral("=HYPERLINK(\"http://x\")");
// Both semicolons are also the field separator of the CSV, so this text stays in one field only
// when quoted.
const QString SQL = QStringLiteral("'; DROP TABLE transactions; --");

// Returns exactly 10000 characters: the 13 of the prefix plus 999 blocks of ten make 10003, and
// left() cuts the last three. The semicolon and the quote in the prefix put the CSV quoting to
// work here too.
QString long_text() {
    QString text = QStringLiteral("<i>lang</i>;\"");
    while (text.size() < 10000) text += QStringLiteral("0123456789");
    return text.left(10000);
}

// The order counts: the index sets booking date and amount, and the tests expect BOLD first, on 2
// March. Another entry also changes the booking count of 5 that several tests compare with.
QStringList hostile_texts() { return {BOLD, IMAGE, FORMULA, SQL, long_text()}; }

// Wraps a CSV field in quotes and doubles the quotes inside, so a"b becomes "a""b". The copy is
// needed because replace() changes the string in place.
QString quoted(const QString& field) {
    QString inner = field;
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A bank file with one booking per hostile text (party name and purpose alike).
QString write_hostile_csv(const QString& path) {
    // The ten column names stand in the same order as the ten fields joined for each booking;
    // change both together.
    QStringList lines{
        QStringLiteral("Buchungstag;Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;"
                       "BIC (SWIFT-Code) Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag;"
                       "Waehrung;Saldo nach Buchung")};
    const QStringList texts = hostile_texts();
    for (int i = 0; i < texts.size(); ++i) {
        // Padding to two digits gives 02.03.2026 for index 0 and 06.03.2026 for index 4. The
        // rising dates let stored_as_imported() sort by booking date and get the texts back in
        // list order.
        const QString date = QStringLiteral("%1.03.2026").arg(i + 2, 2, 10, QLatin1Char('0'));
        // Only party name and purpose are quoted, as no other field holds a separator or a quote.
        // The amounts run from -1,00 to -5,00 with a decimal comma.
        lines << QStringList{date,
                             date,
                             quoted(texts[i]),
                             QStringLiteral("DE89370400440532013000"),
                             QStringLiteral("COBADEFFXXX"),
                             QStringLiteral("Lastschrift"),
                             quoted(texts[i]),
                             QStringLiteral("-%1,00").arg(i + 1),
                             QStringLiteral("EUR"),
                             QStringLiteral("100,00")}
                     .join(QLatin1Char(';'));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    test_support::write_file(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return path;
}

using widget_reading::cell_texts;
using widget_reading::row_containing;

// Selects an entry by its stored data, whatever its visible text. findData() gives -1 when nothing
// matches; QVERIFY then fails the test but returns from this helper only, so the caller runs on.
void select_data(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

// Reads the table names from SQLite's own catalogue. The fixed sort order lets init() compare the
// lists from before and after the import directly.
QStringList table_names() {
    QStringList names;
    for (const auto& row :
         database::fetch_all(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        names << row.value(QStringLiteral("name")).toString();
    }
    return names;
}

// Every label under `root` that shows part of a hostile text shows it as plain text.
QStringList labels_reading_markup(const QWidget& root) {
    // An empty result means success. A label left on Qt's default AutoText is reported as well,
    // since that mode guesses from the content whether to render markup. Searching for fragments
    // also catches labels that embed a hostile text in a longer sentence or shorten it.
    QStringList bad;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        const QString text = label->text();
        const bool hostile = text.contains(QStringLiteral("fett")) || text.contains(QStringLiteral("src=x")) ||
                             text.contains(QStringLiteral("HYPERLINK")) || text.contains(QStringLiteral("DROP TABLE"));
        if (hostile && label->textFormat() != Qt::PlainText)
            bad << label->objectName() + QStringLiteral(": ") + text.left(60);
    }
    return bad;
}

// Everything a widget tree shows as text: labels, buttons, line edits, combo
// entries, list entries and the cells of every table.
QStringList shown_texts(const QWidget& root) {
    // Callers search this list for whole entries, so a hostile text inside a longer label does not
    // count as a match. findChildren() goes through all levels below the root and includes hidden
    // widgets.
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>()) out << label->text();
    for (const QLineEdit* edit : root.findChildren<QLineEdit*>()) out << edit->text();
    for (const QComboBox* combo : root.findChildren<QComboBox*>()) out << widget_reading::combo_texts(combo);
    for (const QListWidget* list : root.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    }
    // This covers QTableWidget too, as it derives from QTableView.
    for (const QTableView* table : root.findChildren<QTableView*>()) out << widget_reading::cell_texts(table);
    return out;
}

}  // namespace

class TestHostileText : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    // Set anew by init() for each test; the rule, the stored booking and the budget refer to it.
    qint64 bold_category_ = 0;
    // IMAGE can be part of a file name because it has no slash; the closing tag in BOLD would be
    // read as a folder separator.
    const QString file_name_ = IMAGE + QStringLiteral(".csv");

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        widget_test::start_test();
        // With the clock on 20 March 2026, the bookings of 2 to 6 March fall into the current
        // month that the reports select.
        appclock::set_fixed(QDateTime(QDate(2026, 3, 20), QTime(9, 0, 0)));
        folder_ = std::make_unique<test_support::DataFolder>();
        // A category and a rule made of markup: the import files the bold booking under it.
        bold_category_ = category_service::create_category(BOLD, QStringLiteral("expense"), std::nullopt);
        // The rule must exist before the import, which applies it. Its pattern occurs in the first
        // booking only, so the other four do not match it.
        database::execute(QStringLiteral("INSERT INTO rules (active, field_name, operator, pattern, condition_link, "
                                         "category_id, priority) VALUES (1, 'purpose', 'contains', ?, 'and', ?, 100)"),
                          {BOLD, bold_category_});
        const QStringList tables_before = table_names();
        import_service::import_csv(write_hostile_csv(folder_->temp_path(file_name_)));
        // A dropped or added table changes the list. A failure here also keeps the test function
        // itself from running.
        QCOMPARE(table_names(), tables_before);
    }
    // Qt Test calls this after a failed test too, so the fixed clock does not carry over into the
    // next one.
    void cleanup() {
        appclock::reset();
        folder_.reset();
    }

    void stored_as_imported() {
        const auto counts = test_support::table_counts();
        // Five rows for five texts show that no embedded semicolon or quote split or swallowed a
        // booking.
        QCOMPARE(counts.value(QStringLiteral("transactions")), 5);
        QCOMPARE(counts.value(QStringLiteral("imports")), 1);
        QCOMPARE(counts.value(QStringLiteral("rules")), 1);
        const auto rows = database::fetch_all(
            QStringLiteral("SELECT party_name, purpose, category_id FROM transactions ORDER BY booking_date"));
        const QStringList texts = hostile_texts();
        QCOMPARE(int(rows.size()), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            // Full equality, so a cut in the 10000 character text would fail as well.
            QCOMPARE(rows[size_t(i)].value(QStringLiteral("party_name")).toString(), texts[i]);
            QCOMPARE(rows[size_t(i)].value(QStringLiteral("purpose")).toString(), texts[i]);
        }
        // Row 0 is the booking of 2 March, the one the rule matches.
        QCOMPARE(rows[0].value(QStringLiteral("category_id")).toLongLong(), bold_category_);
        // SQLite answers with a single row reading "ok" when it finds no damage.
        const auto check = database::fetch_all(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.front().value(QStringLiteral("integrity_check")).toString(), QStringLiteral("ok"));
    }

    void literal_in_the_tables() {
        TransactionsTab bookings([] {});
        // Showing all periods keeps the row count independent of the default filter.
        select_data(bookings.period_combo, QStringLiteral("all"));
        bookings.refresh();
        QCOMPARE(widget_reading::row_count(bookings.table), 5);
        const QStringList cells = cell_texts(bookings.table);
        for (const QString& text : hostile_texts()) QVERIFY2(cells.contains(text), qPrintable(text.left(40)));
        QVERIFY(cells.contains(BOLD));  // also as the category column

        ImportsTab imports([] {});
        QVERIFY(cell_texts(imports.table).contains(file_name_));

        CategoriesTab categories([] {});
        QVERIFY(cell_texts(categories.table).contains(BOLD));

        RulesTab rules([] {});
        QVERIFY(row_containing(rules.table, BOLD) >= 0);
    }

    void literal_in_message_boxes() {
        RulesTab rules([] {});
        const int row = row_containing(rules.table, BOLD);
        QVERIFY(row >= 0);
        rules.table->selectRow(row);
        rules.test_rule();
        // This refers into the history, so it must not be used after the clear() below.
        const prompts::Shown& tested = prompts::history().back();
        QCOMPARE(tested.title, QStringLiteral("Regeltest"));
        // The expected line is the date followed by party name and purpose, both being the bold
        // text: 02.03.2026 | <b>fett</b> | <b>fett</b>.
        QVERIFY2(tested.text.contains(QStringLiteral("02.03.2026 | ") + BOLD + QStringLiteral(" | ") + BOLD),
                 qPrintable(tested.text));

        // Empties the history so that the size check counts the deletion question alone.
        prompts::clear();
        ImportsTab imports([] {});
        imports.table->selectAll();
        // The answer has to be set before the call that asks. With No, all five bookings must
        // remain.
        prompts::answer_question(QMessageBox::No);
        imports.delete_selected_imports();
        QCOMPARE(prompts::history().size(), size_t(1));
        QVERIFY2(prompts::history().front().text.contains(QStringLiteral("Dateien: ") + file_name_),
                 qPrintable(prompts::history().front().text));
        QCOMPARE(test_support::table_counts().value(QStringLiteral("transactions")), 5);
    }

    void labels_show_plain_text() {
        TransactionsTab bookings([] {});
        select_data(bookings.period_combo, QStringLiteral("all"));
        bookings.refresh();
        const int row = row_containing(bookings.table, BOLD);
        QVERIFY(row >= 0);
        bookings.table->selectRow(row);
        QString shown_label;
        QStringList bad;
        // The callback runs while the dialog is open, inside split_selected_transaction(), and
        // copies out what the checks need later. QVERIFY cannot stand in it, because the macro
        // returns without a value and the callback must return an int. Rejecting closes the dialog
        // without a split.
        prompts::answer_dialog([&](QDialog& dialog) {
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text().contains(BOLD)) shown_label = label->text();
            }
            bad << labels_reading_markup(dialog);
            return int(QDialog::Rejected);
        });
        bookings.split_selected_transaction();
        // The label text is still empty if no dialog opened, so this fails in that case too.
        QVERIFY2(shown_label.contains(QStringLiteral("Buchung: ") + BOLD), qPrintable(shown_label));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));

        ReportsTab reports;
        reports.resize(1600, 1100);
        CategoriesTab categories([] {});
        RulesTab rules([] {});
        // The element type is spelled out because pointers to different tab classes give no common
        // type to deduce.
        for (const QWidget* tab : std::initializer_list<const QWidget*>{&bookings, &reports, &categories, &rules}) {
            const QStringList found = labels_reading_markup(*tab);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        }
    }

    // The budgets tab, every table of the reports tab and the dialogs that list
    // categories, accounts or file content show the texts unchanged.
    void literal_in_budgets_reports_and_dialogs() {
        account_service::create_account(SQL);
        // A failed QVERIFY2 leaves only this lambda; the test is marked as failed, yet the later
        // widgets are still checked. The name in `where` tells which one failed.
        auto check = [](const QWidget& root, const QStringList& expected, const char* where) {
            const QStringList shown = shown_texts(root);
            for (const QString& text : expected) {
                QVERIFY2(shown.contains(text),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), text.left(40))));
            }
            const QStringList bad = labels_reading_markup(root);
            QVERIFY2(bad.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), bad.join(QLatin1Char('\n')))));
        };

        {
            AddBudgetDialog budget;  // lists the categories without a budget
            check(budget, {BOLD}, "budget dialog");
        }
        // Must follow the budget dialog check: from here on the category has a budget and would no
        // longer be offered there.
        budget_service::upsert_budget(bold_category_, 50.0, QStringLiteral("monthly"), true, IMAGE);
        BudgetsTab budgets([] {});
        check(budgets, {BOLD, IMAGE}, "budgets tab");

        ReportsTab reports;
        reports.resize(1600, 1100);
        select_data(reports.period_combo, QStringLiteral("current_month"));
        // The previous period holds no bookings, so the bold row in the comparison comes from
        // March alone.
        select_data(reports.compare_combo, QStringLiteral("previous_period"));
        select_data(reports.history_combo, QStringLiteral("months"));
        for (const QTableView* table : std::initializer_list<const QTableView*>{
                 reports.detail_table, reports.compare_table, reports.budget_table, reports.history_table}) {
            QVERIFY2(row_containing(table, BOLD) >= 0, qPrintable(table->objectName()));
        }

        AssignCategoryDialog assign;
        check(assign, {BOLD}, "assign dialog");
        AddRuleDialog rule;
        check(rule, {BOLD}, "rule dialog");
        // Passing the stored rule opens the dialog for editing, with the markup pattern already in
        // its field.
        AddRuleDialog edit_rule(nullptr, rule_service::list_rules().front().rule);
        check(edit_rule, {BOLD}, "rule dialog, editing");
        QCOMPARE(edit_rule.pattern_edit->text(), BOLD);
        AddCategoryDialog category;
        // The level suffix is part of the entry, and the search wants the whole entry, both spaces
        // included.
        check(category, {BOLD + QStringLiteral("  → Ebene 2")}, "category dialog");
        // Two names are offered and one is preselected; that one must come back unchanged.
        CategorySelectionDialog selection({BOLD, IMAGE}, QStringList{BOLD});
        check(selection, {BOLD, IMAGE}, "category selection");
        QCOMPARE(selection.selected_names(), QStringList{BOLD});
        ManageAccountsDialog accounts;
        check(accounts, {SQL}, "accounts dialog");
        // Previewing the file reads it without storing anything, which the unchanged count of 5 at
        // the end confirms.
        ImportPreviewDialog preview(import_service::preview_csv(write_hostile_csv(folder_->temp_path(file_name_))));
        check(preview, hostile_texts(), "preview dialog");
        QCOMPARE(test_support::table_counts().value(QStringLiteral("transactions")), 5);
    }

    void literal_in_the_chart_legend() {
        ReportsTab tab;
        tab.resize(1600, 1100);
        // Had the browser taken the name as markup, its plain text would read "fett" without the
        // tags.
        const QString plain = tab.chart_list_browser->toPlainText();
        QVERIFY2(plain.contains(BOLD), qPrintable(plain));
        // Nothing of the category name became bold.
        for (QTextBlock block = tab.chart_list_browser->document()->begin(); block.isValid(); block = block.next()) {
            // Qt splits a block into fragments wherever the character format changes. Interpreted
            // markup would leave a fragment with "fett" but no tags around it, and the inner check
            // would fail.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text().contains(QStringLiteral("fett"))) {
                    QVERIFY2(fragment.text().contains(BOLD), qPrintable(fragment.text()));
                }
            }
        }
    }

    void literal_in_the_exports() {
        EXPORT_TEST_REQUIRE_POPPLER();
        ReportsTab tab;
        tab.resize(1600, 1100);
        const QString pdf = folder_->temp_path(QStringLiteral("bericht.pdf"));
        // The path must be set before the click, since the export asks for it at once.
        prompts::answer_file(pdf);
        tab.pdf_button->click();
        QCOMPARE(prompts::history().back().title, QStringLiteral("Export abgeschlossen"));
        // Starts nonzero, so a code that is never filled in counts as failure.
        int code = -1;
        const QString text = export_test::run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &code);
        // Skipping ends the whole test function, the Excel part included.
        if (code != 0) QSKIP("pdftotext is not available");
        QVERIFY2(text.contains(BOLD), qPrintable(text));

        const QString xlsx = folder_->temp_path(QStringLiteral("bericht.xlsx"));
        prompts::answer_file(xlsx);
        tab.excel_button->click();
        QCOMPARE(prompts::history().back().title, QStringLiteral("Export abgeschlossen"));

        // No cell of any sheet is a formula; the formula text sits in a string cell.
        int sheets = 0;
        QByteArray all_xml = export_test::zip_entry(xlsx, QStringLiteral("xl/sharedStrings.xml"));
        for (int i = 1; i <= 20; ++i) {
            const QByteArray xml = export_test::zip_entry(xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i));
            // Sheet numbers without an entry in the archive are passed over, so the limit of 20
            // need not match the real count.
            if (xml.isEmpty()) continue;
            ++sheets;
            all_xml += xml;
            // Looks for the formula element with and without attributes; a bare "<f" would also
            // hit other tags that start with f.
            QVERIFY2(!xml.contains("<f>") && !xml.contains("<f "), qPrintable(QStringLiteral("sheet%1").arg(i)));
            QVERIFY(!xml.contains("HYPERLINK") || xml.contains("t=\"inlineStr\""));
        }
        // Without this, a workbook whose sheets were not found would pass the loop unchecked.
        QVERIFY(sheets >= 2);
        // The equals sign must follow the opening tag directly, so nothing was put in front of it.
        // The match stops before the quote, which XML may write as an entity.
        QVERIFY2(all_xml.contains("<t>=HYPERLINK(") || all_xml.contains("<t xml:space=\"preserve\">=HYPERLINK("),
                 all_xml.mid(all_xml.indexOf("HYPERLINK") - 80, 160).constData());

        // Every hostile text comes back as a text cell of the bookings sheet.
        import_service::XlsxWorkbook workbook(xlsx);
        // indexOf() gives -1 for a missing sheet, so the check comes before reading.
        const int index = int(workbook.sheet_names().indexOf(QStringLiteral("Buchungen")));
        QVERIFY(index >= 0);
        const import_service::XlsxSheet sheet = workbook.read_sheet(index);
        QStringList found;
        for (const auto& row : sheet.rows) {
            for (const auto& cell : row) {
                if (hostile_texts().contains(cell.text)) {
                    // The kind matters as well as the content: the same characters in a cell of
                    // another kind would fail.
                    QCOMPARE(cell.kind, import_service::XlsxCell::Kind::Text);
                    found << cell.text;
                }
            }
        }
        // The long text must come back whole too; its 10000 characters are well under Excel's
        // limit of 32767 per cell.
        for (const QString& text : hostile_texts()) QVERIFY2(found.contains(text), qPrintable(text.left(40)));
    }
};

QTEST_MAIN(TestHostileText)
#include "test_hostile_text.moc"
