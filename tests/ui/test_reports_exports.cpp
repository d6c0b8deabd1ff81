// The Reports tab's Excel and PDF export actions: suggested file, save dialogs,
// file endings, the written files read back, and the failure box.
#include "app/settings_service.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "export_test_support.h"
#include "reports_ui_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace reports_ui;

namespace {

// The tab has no parent, so the returned pointer owns it and deletes it at the end of the test. It
// is not shown here; a button's click() also works on a hidden widget. Tests that need bookings or
// settings store them before calling this.
std::unique_ptr<ReportsTab> make_tab() {
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1600, 1100);
    return tab;
}

// Row and column count from zero. A cell beyond the end of the sheet or of a short row gives an
// empty text, so a missing cell appears as a failed comparison and not as an out-of-range access.
// Only the upper bounds are checked; pass no negative index.
QString cell_text(import_service::XlsxWorkbook& workbook, int sheet, int row, int column) {
    const import_service::XlsxSheet s = workbook.read_sheet(sheet);
    if (row >= int(s.rows.size()) || column >= int(s.rows[size_t(row)].size())) return {};
    return s.rows[size_t(row)][size_t(column)].text;
}

}  // namespace

// The tests click the real export buttons, while the dialogs are replaced by the prompts module:
// an answer is queued before the click, and afterwards the history tells which dialogs came, in
// order, with their title, text and buttons.
class TestReportsExports : public QObject {
    Q_OBJECT
private:
    // Lives as long as the running test needs its paths. The assignment in init sets up the new
    // folder first and then destroys the one of the previous test.
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Runs before each test function and again before each of its data rows, so rows share no
    // files or prompt history from the test's own folder. The fixed day, 3 March 2025, decides the
    // expected names: last month is 2025-02, the current month 2025-03, ending on 03.03.2025.
    void init() {
        folder_ = widget_test::start_test_with_folder();
        appclock::set_fixed(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)));
    }
    // QtTest calls this after a failed test too, so a fixed time does not leak into the next one.
    void cleanup() { appclock::reset(); }

    void suggested_file() {
        settings_service::AppSettings settings;
        settings.export_directory = folder_->temp_path(QStringLiteral("berichte"));
        // Saved before the tab is built, so the tab finds the folder whether it reads the setting
        // early or at the time of the export.
        settings_service::save_app_settings(settings);
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("last_month"));
        QCOMPARE(tab->_suggest_export_file(QStringLiteral("xlsx")),
                 QDir(folder_->temp_path(QStringLiteral("berichte")))
                     .filePath(QStringLiteral("Saldarium_Auswertung_2025-02.xlsx")));
        QVERIFY(tab->_suggest_export_file(QStringLiteral("pdf"))
                    .endsWith(QStringLiteral("/Saldarium_Auswertung_2025-02.pdf")));
    }

    // An ending is added unless the name already has the right one, compared without regard to
    // case. A different ending is not replaced: bericht.xls becomes bericht.xls.xlsx.
    void excel_export_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("without ending") << "vorlage"
                                        << "vorlage.xlsx";
        QTest::newRow("capital ending kept") << "BERICHT.XLSX"
                                             << "BERICHT.XLSX";
        QTest::newRow("other ending") << "bericht.xls"
                                      << "bericht.xls.xlsx";
    }
    void excel_export() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        book(QStringLiteral("2025-03-01"), -45.5, category_id(QStringLiteral("Lebensmittel")));
        // Lies outside the current month chosen below, so the workbook is made from a database
        // that holds more than the selected period.
        book(QStringLiteral("2025-02-01"), -20, category_id(QStringLiteral("Tanken")));
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("current_month"));
        tab->level_combo->setCurrentIndex(0);
        const QString target = folder_->temp_path(typed);
        // The answer has to be queued before the click, because click() returns only after the
        // save dialog, the writing and the closing message are done.
        prompts::answer_file(target);
        tab->excel_button->click();
        const auto& shown = prompts::history();
        // The count comes before any access by index: a failing QCOMPARE leaves the function, so
        // shown[1] is not read when the second prompt is missing.
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].kind, prompts::Kind::SaveFile);
        QCOMPARE(shown[0].title, QStringLiteral("Excel-Datei speichern"));
        QCOMPARE(shown[0].filter, QStringLiteral("Excel-Dateien (*.xlsx)"));
        QVERIFY(shown[0].text.endsWith(QStringLiteral("/Saldarium_Auswertung_2025-03.xlsx")));
        const QString path = folder_->temp_path(written);
        // The message offers to open the file or its folder; unanswered, it closes.
        QCOMPARE(shown[1].kind, prompts::Kind::Question);
        QCOMPARE(shown[1].title, QStringLiteral("Export abgeschlossen"));
        // The message names the file as written, not as typed: for the answer "vorlage" it shows
        // the path of vorlage.xlsx.
        QCOMPARE(shown[1].text,
                 QStringLiteral("Die Auswertung wurde gespeichert:\n") + QFileInfo(path).absoluteFilePath());
        QCOMPARE(shown[1].buttons, (QStringList{"Öffnen", "Ordner öffnen", "Schließen"}));
        import_service::XlsxWorkbook workbook(path);
        QCOMPARE(workbook.sheet_names(), (QStringList{QStringLiteral("Auswertung"), QStringLiteral("Buchungen"),
                                                      QStringLiteral("Budgets"), QStringLiteral("Budget-Verlauf")}));
        // The tab's period and level went into the workbook.
        QCOMPARE(cell_text(workbook, 0, 1, 0),
                 QStringLiteral("Zeitraum nach Valutadatum: 01.03.2025 bis 03.03.2025 | Ebene: 1"));
        // Zero-based row 5 is the sixth row of the first sheet; it holds the main category of the
        // March booking.
        QCOMPARE(cell_text(workbook, 0, 5, 0), QStringLiteral("Lebensmittel"));
    }

    void pdf_export() {
        EXPORT_TEST_REQUIRE_POPPLER();
        seed_household();
        auto tab = make_tab();
        select_data(tab->chart_type_combo, QStringLiteral("bar"));
        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        tab->selected_chart_categories = QStringList{QStringLiteral("Reisen"), QStringLiteral("Auto")};
        // Typed without an ending; the file looked for below is auswertung.pdf.
        prompts::answer_file(folder_->temp_path(QStringLiteral("auswertung")));
        tab->pdf_button->click();
        const auto& shown = prompts::history();
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].title, QStringLiteral("PDF-Datei speichern"));
        QCOMPARE(shown[0].filter, QStringLiteral("PDF-Dateien (*.pdf)"));
        // No period is chosen here, so the part of the name after the prefix is left open.
        // Building the start from the path's own folder makes sure that the prefix stands at the
        // beginning of the file name and not somewhere in a folder name.
        QVERIFY2(shown[0].text.startsWith(QFileInfo(shown[0].text).absolutePath() +
                                          QStringLiteral("/Saldarium_Auswertung_")) &&
                     shown[0].text.endsWith(QStringLiteral(".pdf")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[1].buttons, (QStringList{"Öffnen", "Ordner öffnen", "Schließen"}));
        QCOMPARE(shown[1].title, QStringLiteral("Export abgeschlossen"));
        const QString path = folder_->temp_path(QStringLiteral("auswertung.pdf"));
        QVERIFY(QFileInfo::exists(path));
        const QString info = export_test::run_tool(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QStringLiteral("Page size:")), qPrintable(info));
        // The last argument, a dash, makes pdftotext write to standard output, from where the text
        // is taken; -layout keeps the arrangement of the page.
        const QString text =
            export_test::run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Auswertung aller Buchungen")), qPrintable(text.left(300)));
        // Comes from the two combo boxes set above: bar chart, expenses only.
        QVERIFY(text.contains(QStringLiteral("Balken / nur Ausgaben")));
        QVERIFY(text.contains(QStringLiteral("Kategoriesummen")));
    }

    // While an export runs: the wait cursor and the progress dialog with its label;
    // both are gone when the message comes. Seen from a timer that fires whenever
    // the export lets the window repaint.
    void export_shows_cursor_and_progress_data() {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("label");
        QTest::newRow("excel") << false << false << QStringLiteral("Excel-Datei wird erstellt …");
        QTest::newRow("pdf") << true << false << QStringLiteral("PDF-Datei wird erstellt …");
        QTest::newRow("excel fails") << false << true << QStringLiteral("Excel-Datei wird erstellt …");
    }
    void export_shows_cursor_and_progress() {
        QFETCH(bool, pdf);
        QFETCH(bool, fails);
        QFETCH(QString, label);
        seed_household();
        auto tab = make_tab();
        QString target = folder_->temp_path(pdf ? QStringLiteral("warten.pdf") : QStringLiteral("warten.xlsx"));
        // A folder at the target path makes the writing fail, since no file can be created under
        // that name.
        if (fails) QVERIFY(QDir().mkpath(target));
        prompts::answer_file(target);
        // The click blocks until the export has ended, so the busy state can only be seen from
        // inside it; the helper runs the click and reports what it saw meanwhile.
        const auto seen =
            widget_test::watch_busy(tab.get(), label, [&] { (pdf ? tab->pdf_button : tab->excel_button)->click(); });
        QVERIFY(seen.wait_cursor);
        if (!fails) QVERIFY(seen.progress_dialog);  // a target refused at once may end before any progress
        // A null pointer means that the stack of override cursors is empty, so each cursor set was
        // also taken back, on the failing path as well.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(tab->findChildren<QProgressDialog*>().isEmpty());
        QCOMPARE(prompts::history().back().kind, fails ? prompts::Kind::Critical : prompts::Kind::Question);
    }

    // No answer is queued, which counts as cancelling the save dialog. Two clicks leave exactly
    // two SaveFile entries: neither a closing message nor a failure box follows.
    void cancelled_dialog_writes_nothing() {
        auto tab = make_tab();
        tab->excel_button->click();
        tab->pdf_button->click();
        QCOMPARE(prompts::history().size(), size_t(2));
        QCOMPARE(prompts::history()[0].kind, prompts::Kind::SaveFile);
        QCOMPARE(prompts::history()[1].kind, prompts::Kind::SaveFile);
        QVERIFY(QDir(folder_->root()).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.pdf")}).isEmpty());
    }

    void failing_target_data() {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("excel") << false;
        QTest::newRow("pdf") << true;
    }
    void failing_target() {
        QFETCH(bool, pdf);
        book(QStringLiteral("2025-03-01"), -45.5, category_id(QStringLiteral("Lebensmittel")));
        auto tab = make_tab();
        // A folder of that name stands in for a file locked by another program.
        const QString target = folder_->temp_path(pdf ? QStringLiteral("offen.pdf") : QStringLiteral("offen.xlsx"));
        QVERIFY(QDir().mkpath(target));
        prompts::answer_file(target);
        (pdf ? tab->pdf_button : tab->excel_button)->click();
        const prompts::Shown& last = prompts::history().back();
        QCOMPARE(last.kind, prompts::Kind::Critical);
        QCOMPARE(last.title, QStringLiteral("Export fehlgeschlagen"));
        const QString intro = pdf ? QStringLiteral("Die PDF-Datei konnte nicht erstellt werden:\n")
                                  : QStringLiteral("Die Excel-Datei konnte nicht erstellt werden:\n");
        QVERIFY2(last.text.startsWith(intro), qPrintable(last.text));
        QVERIFY2(last.text.size() > intro.size(), qPrintable(last.text));  // the error text follows
        // Save dialog and failure box, nothing else: a failed export must not also report success.
        QCOMPARE(prompts::history().size(), size_t(2));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestReportsExports)
#include "test_reports_exports.moc"
