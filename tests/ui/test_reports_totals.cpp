// Income and expenses of the Reports tab, its chart and both exports: gross per
// category, one computation, and only bookings in euros, with a note on the rest.
#include "app/export_service.h"
#include "app/import_service/xlsx_reader.h"
#include "app/settings_service.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/export_service/chart_rendering.h"
#include "export_test_support.h"
#include "reports_ui_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

using namespace reports_ui;

namespace {

// "Kategorie|Betrag|Währung"; an empty category leaves the booking uncategorised.
// "Kategorie|Betrag|Währung|Teil1Kategorie:Betrag;Teil2Kategorie:Betrag" splits it.
void seed(const QStringList& bookings) {
    // Every booking gets 10 March 2025, which lies inside the range march_tab() sets, so the date
    // never decides whether a booking counts.
    for (const QString& booking : bookings) {
        // Empty parts are kept and value() gives an empty string past the end. "|-80" therefore
        // becomes an empty category and the amount -80, and the currency may be left off
        // altogether.
        const QStringList f = booking.split(QLatin1Char('|'));
        reporting_fixture::Booking b;
        b.booking_date = QStringLiteral("2025-03-10");
        b.value_date = b.booking_date;
        b.amount = f.value(1).toDouble();
        if (!f.value(0).isEmpty()) b.category_id = category_id(f.value(0));
        // A missing or empty currency becomes EUR. Any other text goes in as written, so "eur" and
        // "usd" reach add_booking() in small letters.
        b.currency = f.value(2).isEmpty() ? QStringLiteral("EUR") : f.value(2);
        const qint64 id = reporting_fixture::add_booking(b);
        // Parts need the fourth field, so a split in euros leaves the third one empty:
        // "|-100||Lebensmittel:-120;Einnahmen:20". The row itself has to see to it that the parts
        // add up to the booking, here -120 + 20 = -100.
        if (f.size() > 3) {
            int order = 1;
            for (const QString& part : f.value(3).split(QLatin1Char(';'))) {
                reporting_fixture::add_split(id, order++, category_id(part.section(QLatin1Char(':'), 0, 0)),
                                             part.section(QLatin1Char(':'), 1).toDouble());
            }
        }
    }
}

// Seed before calling this: the tests read the returned tab without refreshing it. The tab has no
// parent, so the caller owns it.
std::unique_ptr<ReportsTab> march_tab() {
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1700, 1300);
    tab->date_from_edit->setDate(QDate(2025, 3, 1));
    tab->date_to_edit->setDate(QDate(2025, 3, 31));
    select_data(tab->period_combo, QStringLiteral("custom"));
    return tab;
}

// The number beside a label in column A of the Auswertung sheet.
double sheet_figure(const import_service::XlsxSheet& sheet, const QString& label) {
    // Rows and columns count from 1 in the export_test helpers, and the first row with this label
    // wins.
    for (int r = 1; r <= int(sheet.rows.size()); ++r) {
        if (export_test::cell(sheet, r, 1) == label) return export_test::number(sheet, r, 2);
    }
    // NaN matches no finite total, so a missing label fails the comparison. A 0 would slip through
    // in the data rows that expect an income of 0.0.
    return std::nan("");
}

// The whole text of a cell has to match, so a note with a different count or currency list does
// not pass.
bool sheet_contains(const import_service::XlsxSheet& sheet, const QString& text) {
    for (const auto& row : sheet.rows) {
        for (const auto& c : row) {
            if (c.text == text) return true;
        }
    }
    return false;
}

}  // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so every run
// starts with its own folder, a fixed clock and bar charts as the default.
class TestReportsTotals : public QObject {
    Q_OBJECT
private:
    // Held for the whole test, because the exports are written to paths this folder hands out.
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        folder_ = widget_test::start_test_with_folder();
        // The presets are worked out from today. The row "month so far" ends on 15.03.2025, so
        // changing the fixed day means changing the expected periods too.
        fix_clock();
        settings_service::AppSettings settings = settings_service::load_app_settings();
        // Set before a test builds its tab; expense_chart_of_uncategorised_import() expects the
        // title "Balkendiagramm". Loading the settings first keeps the other ones as they are.
        settings.default_chart_type = QStringLiteral("bar");
        settings_service::save_app_settings(settings);
    }
    // Runs after a failed test as well, so the fixed clock does not leak into the next one.
    void cleanup() { appclock::reset(); }

    void gross_totals_everywhere_data() {
        QTest::addColumn<QStringList>("bookings");
        QTest::addColumn<double>("income");
        QTest::addColumn<double>("expenses");
        QTest::addColumn<QString>("left_out");  // the note, empty for none
        // The sign decides, not the category: the refund of 20 counts as income (1000 + 20 = 1020)
        // instead of lowering the groceries to -80.
        QTest::newRow("salary, groceries and a refund in one category")
            << QStringList{"Einnahmen|1000", "Lebensmittel|-100", "Lebensmittel|20"} << 1020.0 << -100.0 << QString();
        // One category feeds both totals: -200 - 141.65 = -341.65 and 500, not the net 158.35.
        QTest::newRow("uncategorised expenses netted against income")
            << QStringList{"Ungeklärt|-200", "Ungeklärt|-141.65", "Ungeklärt|500"} << 500.0 << -341.65 << QString();
        QTest::newRow("bookings without a category") << QStringList{"|-80", "|30"} << 30.0 << -80.0 << QString();
        // The parts count in place of the booking. Its own -100 appears in neither total, only in
        // the balance 20 - 120.
        QTest::newRow("split parts of both signs")
            << QStringList{"|-100||Lebensmittel:-120;Einnahmen:20"} << 20.0 << -120.0 << QString();
        // The dollar bookings of -30 and -20 would bring the expenses to -100; without them they
        // stay at -50. The note counts bookings, not categories.
        QTest::newRow("two bookings in dollars left out")
            << QStringList{"Lebensmittel|-50", "Lebensmittel|-30|USD", "Reisen|-20|USD", "Einnahmen|100"} << 100.0
            << -50.0 << QStringLiteral("2 Buchungen in anderer Währung (USD) nicht enthalten");
        // A single booking takes the singular "Buchung". With no income at all, this row also
        // reaches the branch that expects an empty income chart.
        QTest::newRow("one booking in francs left out")
            << QStringList{"Lebensmittel|-50", "Lebensmittel|-30|CHF"} << 0.0 << -50.0
            << QStringLiteral("1 Buchung in anderer Währung (CHF) nicht enthalten");
        // "eur" counts as euro and "usd" is reported as USD. The note lists the codes
        // alphabetically, not in the order of the bookings (usd, CHF, XYZ).
        QTest::newRow("two other currencies, one written small, and euro written small")
            << QStringList{"Lebensmittel|-50|eur", "Lebensmittel|-30|usd", "Reisen|-20|CHF", "Reisen|-5|XYZ"} << 0.0
            << -50.0 << QStringLiteral("3 Buchungen in anderen Währungen (CHF, USD, XYZ) nicht enthalten");
    }
    // Checks one set of expected figures against the summary line, the chart, the workbook and the
    // PDF in turn, so a place that computes its totals differently shows up.
    void gross_totals_everywhere() {
        QFETCH(QStringList, bookings);
        QFETCH(double, income);
        QFETCH(double, expenses);
        QFETCH(QString, left_out);
        seed(bookings);
        auto tab = march_tab();
        const QString income_text = formatting::format_euro(income);
        const QString expense_text = formatting::format_euro(expenses);
        const QString summary = tab->summary_label->text();
        QVERIFY2(summary.contains(QStringLiteral("Einnahmen gesamt: ") + income_text), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Ausgaben gesamt: ") + expense_text), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Saldo: ") + formatting::format_euro(income + expenses)),
                 qPrintable(summary));
        // Compared both ways, so a note that appears without a foreign booking fails too.
        QCOMPARE(summary.contains(QStringLiteral("nicht enthalten")), !left_out.isEmpty());
        if (!left_out.isEmpty()) QVERIFY(summary.endsWith(QStringLiteral(" | ") + left_out));

        // The chart of each kind adds up to its total and is never empty while it has one.
        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        // Each data row has at least one expense in euros, so this needs no condition, unlike the
        // income check below.
        QVERIFY(!tab->selected_chart_rows().empty());
        QVERIFY2(tab->chart_subtitle_label->text().contains(QStringLiteral("Summe: ") + expense_text),
                 qPrintable(tab->chart_subtitle_label->text()));
        for (const auto& row : tab->selected_chart_rows()) QVERIFY(row.total_amount < 0);
        select_data(tab->chart_scope_combo, QStringLiteral("income"));
        if (income > 0) {
            QVERIFY2(tab->chart_subtitle_label->text().contains(QStringLiteral("Summe: ") + income_text),
                     qPrintable(tab->chart_subtitle_label->text()));
        } else {
            QVERIFY(tab->selected_chart_rows().empty());
        }

        // The workbook: the same totals and the same note.
        const QString xlsx = folder_->temp_path(QStringLiteral("auswertung.xlsx"));
        // The dates come from the tab, so the export covers the same period as the figures on
        // screen.
        export_service::export_summary_to_excel(xlsx, tab->current_date_from(), tab->current_date_to(), 3);
        import_service::XlsxWorkbook workbook(xlsx);
        const import_service::XlsxSheet sheet = workbook.read_sheet(0);
        QCOMPARE(sheet_figure(sheet, QStringLiteral("Einnahmen gesamt")), income);
        QCOMPARE(sheet_figure(sheet, QStringLiteral("Ausgaben gesamt")), expenses);
        // Without a foreign booking no cell may hold even a part of the note, hence contains()
        // here and the exact match in the other branch.
        if (left_out.isEmpty()) {
            for (const auto& row : sheet.rows) {
                for (const auto& c : row) QVERIFY(!c.text.contains(QStringLiteral("nicht enthalten")));
            }
        } else {
            QVERIFY(sheet_contains(sheet, left_out));
        }

        // The PDF of the expenses: key figures, the table's total and the note.
        EXPORT_TEST_REQUIRE_POPPLER();
        const QString pdf = folder_->temp_path(QStringLiteral("auswertung.pdf"));
        export_service::export_summary_to_pdf(pdf, tab->current_date_from(), tab->current_date_to(),
                                              QStringLiteral("bar"), QStringLiteral("expense"));
        const QString text = export_test::run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // Only the text before the table heading counts as key figures, so an amount inside the
        // table cannot satisfy the next checks.
        const QString key_figures = text.left(text.indexOf(QStringLiteral("Kategoriesummen")));
        QVERIFY2(key_figures.contains(QStringLiteral("Einnahmen\n") + income_text), qPrintable(key_figures));
        QVERIFY2(key_figures.contains(QStringLiteral("Ausgaben\n") + expense_text), qPrintable(key_figures));
        QCOMPARE(text.contains(QStringLiteral("nicht enthalten")), !left_out.isEmpty());
        if (!left_out.isEmpty()) QVERIFY(key_figures.contains(left_out + QStringLiteral(".")));
        // A second run with -layout keeps the columns of a table row on one line, which the
        // pattern below needs.
        const QString layout_text =
            export_test::run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // After the count come three amounts. The second is the income and the third the expenses;
        // the first is matched but not compared.
        const QRegularExpression total_row(QStringLiteral("Gesamt\\s+\\d+\\s+(\\S+ €)\\s+(\\S+ €)\\s+(\\S+ €)"));
        const auto m = total_row.match(layout_text);
        QVERIFY2(m.hasMatch(), qPrintable(layout_text));
        QCOMPARE(m.captured(2), income_text);
        QCOMPARE(m.captured(3), expense_text);
    }

    // An imported statement left uncategorised: "Nur Ausgaben" shows the expenses
    // inside "Ungeklärt", and the chart, its legend and the line above agree.
    void expense_chart_of_uncategorised_import() {
        // The expenses are -120.4 - 89.99 - 131.26 = -341.65. Netted with the 2535.5 of income,
        // the category would be positive and missing from an expense chart.
        seed({"Ungeklärt|-120.4", "Ungeklärt|-89.99", "Ungeklärt|-131.26", "Ungeklärt|2500", "Ungeklärt|35.5"});
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the tab and deletes it at the end of the test, so the raw pointer must
        // not be deleted here.
        auto* tab = new ReportsTab(&window);
        layout->addWidget(tab);
        window.resize(1540, 910);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tab->date_from_edit->setDate(QDate(2025, 3, 1));
        tab->date_to_edit->setDate(QDate(2025, 3, 31));
        select_data(tab->period_combo, QStringLiteral("custom"));
        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        QCoreApplication::processEvents();
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Ausgaben gesamt: -341,65 €")));
        QCOMPARE(tab->chart_title_label->text(), QStringLiteral("Balkendiagramm"));
        QVERIFY(tab->chart_subtitle_label->text().contains(QStringLiteral("1 Kategorie · Summe: -341,65 €")));
        const export_service::ChartScene& scene = tab->chart_canvas->scene();
        QVERIFY(scene.texts_of(export_service::SceneText::Role::Message).isEmpty());
        // Exactly one value label: the income in the same category adds no second bar.
        QCOMPARE(scene.texts_of(export_service::SceneText::Role::Value), QStringList{QStringLiteral("-341,65 €")});
        // The axis follows the one bar: nothing right of zero, nothing far left of it.
        QCOMPARE(scene.value_max, 0.0);
        // With a bar of -341.65 the limit of -700 leaves some room for rounding the axis, yet
        // fails if the bar would fill less than about half of it.
        QVERIFY(scene.value_min > -700.0);
        // Kind and count stand in the legend line's tooltip.
        const QString legend = tab->legend_tooltips.join(QLatin1Char('\n'));
        QVERIFY2(QRegularExpression(QStringLiteral("Ungeklärt\\W+Neutral")).match(legend).hasMatch(),
                 qPrintable(legend));
        // Three of the five bookings are expenses; the two incoming ones must not be counted.
        QVERIFY2(legend.contains(QStringLiteral("Buchungen: 3")), qPrintable(legend));
        widget_test::save_shot(&window, QStringLiteral("reports_expenses_uncategorised.png"));
    }

    // "Mit Vorperiode": a whole calendar month, quarter or year against the whole one
    // before it; any other period against as many days right before it.
    void previous_period_of_the_presets_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("info");
        // Whole months are compared although their lengths differ: 28 days in February against 31
        // in January.
        QTest::newRow("last month") << "last_month"
                                    << "Aktuell: 01.02.2025 bis 28.02.2025 | Vergleich: 01.01.2025 bis 31.01.2025";
        QTest::newRow("last quarter") << "last_quarter"
                                      << "Aktuell: 01.10.2024 bis 31.12.2024 | Vergleich: 01.07.2024 bis 30.09.2024";
        QTest::newRow("last year") << "last_year"
                                   << "Aktuell: 01.01.2024 bis 31.12.2024 | Vergleich: 01.01.2023 bis 31.12.2023";
        // 1 to 15 March are 15 days, so the comparison takes the 15 days that end on 28 February
        // and not the whole month.
        QTest::newRow("month so far") << "current_month"
                                      << "Aktuell: 01.03.2025 bis 15.03.2025 | Vergleich: 14.02.2025 bis 28.02.2025";
    }
    void previous_period_of_the_presets() {
        QFETCH(QString, preset);
        QFETCH(QString, info);
        seed({"Lebensmittel|-50"});
        auto tab = std::make_unique<ReportsTab>();
        select_data(tab->period_combo, preset);
        select_data(tab->compare_combo, QStringLiteral("previous_period"));
        QCOMPARE(tab->compare_info_label->text(), info + QStringLiteral(" (Vorperiode)"));
    }

    // The legend names each kind as the tables do, not by the sign of the amount.
    void legend_names_the_kind() {
        // Both categories end up positive, Ungeklärt at 300 and Lebensmittel at 20, so a legend
        // that went by the sign would call both of them income.
        seed({"Ungeklärt|-200", "Ungeklärt|500", "Lebensmittel|20"});
        auto tab = march_tab();
        select_data(tab->chart_scope_combo, QStringLiteral("all"));
        const QString legend = tab->legend_tooltips.join(QLatin1Char('\n'));
        QVERIFY2(QRegularExpression(QStringLiteral("Ungeklärt\\W+Neutral")).match(legend).hasMatch(),
                 qPrintable(legend));
        QVERIFY2(QRegularExpression(QStringLiteral("Lebensmittel\\W+Ausgabe")).match(legend).hasMatch(),
                 qPrintable(legend));
        QVERIFY(!QRegularExpression(QStringLiteral("Ungeklärt\\W+Einnahme")).match(legend).hasMatch());
    }
};

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestReportsTotals)
#include "test_reports_totals.moc"
