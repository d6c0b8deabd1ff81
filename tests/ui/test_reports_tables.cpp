// The Reports tab's comparison, budget and history tables: labels, columns,
// the row limit, the anchor dates and the shading rules.
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/reports_tables.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "reports_ui_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <QLocale>
#include <QtTest>

using namespace reports_ui;

namespace {

// The data goes in before the tab is made where a test checks it straight away, since the tab
// already reads bookings and budgets while it is built. The tab is only sized here, not shown, so
// the tests ask a group for isHidden(), which reports an explicit hide; isVisible() would be false
// for a child of an unshown parent.
std::unique_ptr<ReportsTab> make_tab() {
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1700, 1200);
    return tab;
}

// An unset brush still carries a valid black colour, so it is turned into an invalid QColor here.
// Tests can then write !isValid() for "not shaded". The cell must have an item, because the
// pointer is used unchecked.
QColor background(const QTableWidget* table, int row, int column) {
    const QBrush brush = table->item(row, column)->background();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// The amount of a "1.234,56 €" cell.
double amount_of(const QTableWidget* table, int row, int column) {
    // The order matters: the thousands dots go first, then the comma becomes the decimal point, so
    // "-1.234,56 €" ends as "-1234.56". The other way round, the new decimal point would be
    // removed too. Text that does not parse yields 0.
    QString text = table->item(row, column)->text();
    text.remove(QLatin1Char('.')).remove(QStringLiteral(" €")).replace(QLatin1Char(','), QLatin1Char('.'));
    return QLocale::c().toDouble(text);
}

// The header must match the whole text exactly; otherwise the result is -1, which is not a usable
// column.
int column_of(const QTableWidget* table, const QString& header) { return int(headers(table).indexOf(header)); }

}  // namespace

// Each test books data through the fixture helpers, builds a tab, drives its combo boxes and reads
// labels, cell texts and cell backgrounds back from the widgets. Calculation, formatting and
// shading are therefore checked together. The expected texts are literal German strings that
// depend on the fixed date, so a change of wording, number format or clock shows up here.
class TestReportsTables : public QObject {
    Q_OBJECT
private:
    // Held as a member so that the folder outlives the test body. The next init() replaces it, and
    // the old folder is released only once the new one exists.
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Qt Test calls this before each test function, and again for each data row. The tests count
    // rows and expect only their own bookings, so they depend on a new start every time.
    void init() {
        folder_ = widget_test::start_test_with_folder();
        // The expected periods and anchor dates are worked out from 15.03.2025 as today; without a
        // fixed clock they would change from day to day.
        fix_clock();
    }
    // A failing QCOMPARE or QVERIFY returns from the test function at once, so the clock is reset
    // here, where Qt Test still gets to after a failure.
    void cleanup() { appclock::reset(); }

    void comparison_needs_a_period() {
        // One booking exists, so the empty table further down comes from the missing period and
        // not from a lack of data.
        book(QStringLiteral("2025-03-02"), -10, category_id(QStringLiteral("Lebensmittel")));
        auto tab = make_tab();
        QCOMPARE(tab->compare_info_label->text(),
                 QStringLiteral("Kein Vergleich aktiv. Wählen Sie oben optional Vorperiode oder Vorjahreszeitraum."));
        select_data(tab->compare_combo, QStringLiteral("previous_period"));
        // Choosing a comparison shows the group even though nothing can be compared yet, which
        // leaves room for the hint on how to pick a period.
        QVERIFY(!tab->compare_group->isHidden());
        QCOMPARE(tab->compare_table->rowCount(), 0);
        QCOMPARE(tab->compare_info_label->text(),
                 QStringLiteral("Für den Periodenvergleich bitte oben einen Zeitraum auswählen oder auf "
                                "„Benutzerdefiniert“ wechseln. Grundlage ist das Valutadatum (mit Fallback auf "
                                "Buchungstag)."));
        select_data(tab->compare_combo, QStringLiteral("none"));
        QVERIFY(tab->compare_group->isHidden());
    }

    void comparison_rows_labels_and_limit() {
        // 20 categories that differ between the first half of March and the end of February.
        for (int i = 0; i < 20; ++i) {
            // The number is padded to two digits, giving "Kategorie 00" to "Kategorie 19", so that
            // sorting by text matches sorting by number.
            const qint64 cat =
                add_category(QStringLiteral("Kategorie %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("expense"));
            // The difference is the current amount minus the compared one. Kategorie 00 gives -10
            // - (-500) = 490; the others have no earlier booking, so Kategorie 01 gives -20,
            // Kategorie 02 gives -30 and Kategorie 19 gives -200.
            book(QStringLiteral("2025-03-05"), -10.0 * (i + 1), cat);
            if (i == 0) book(QStringLiteral("2025-02-20"), -500.0, cat);  // less spending now: good news
        }
        auto tab = make_tab();
        // The current month runs from the first to today, not to the end of the month. That is 15
        // days, and the previous period is the 15 days just before it, 14 to 28 February.
        select_data(tab->period_combo, QStringLiteral("current_month"));
        select_data(tab->compare_combo, QStringLiteral("previous_period"));
        QCOMPARE(
            tab->compare_info_label->text(),
            QStringLiteral("Aktuell: 01.03.2025 bis 15.03.2025 | Vergleich: 14.02.2025 bis 28.02.2025 (Vorperiode)"));
        // Twenty categories differ, but the table stops at 18 rows. Ranking goes by the size of
        // the difference without its sign, so 490 leads and -20 and -30 drop out.
        QCOMPARE(tab->compare_table->rowCount(), 18);
        QCOMPARE(headers(tab->compare_table),
                 (QStringList{QStringLiteral("Kategorie"), QStringLiteral("Aktuell"), QStringLiteral("Vergleich"),
                              QStringLiteral("Delta"), QStringLiteral("Typ")}));
        // The two smallest differences (10 and 20) are the ones left out.
        QCOMPARE(row_of(tab->compare_table, QStringLiteral("Kategorie 01")), -1);
        QCOMPARE(row_of(tab->compare_table, QStringLiteral("Kategorie 02")), -1);
        const int first = row_of(tab->compare_table, QStringLiteral("Kategorie 00"));
        QVERIFY(first >= 0);
        QCOMPARE(tab->compare_table->item(first, 1)->text(), QStringLiteral("-10,00 €"));
        QCOMPARE(tab->compare_table->item(first, 2)->text(), QStringLiteral("-500,00 €"));
        QCOMPARE(tab->compare_table->item(first, 3)->text(), QStringLiteral("490,00 €"));
        // Amounts are signed, so a positive difference for an expense category means less was
        // spent, hence the favourable shade.
        QCOMPARE(background(tab->compare_table, first, 3), FAVOURABLE_COLOR);
        QCOMPARE(tab->compare_table->item(first, 4)->text(), QStringLiteral("Ausgabe"));
        const int other = row_of(tab->compare_table, QStringLiteral("Kategorie 19"));
        QCOMPARE(tab->compare_table->item(other, 3)->text(), QStringLiteral("-200,00 €"));
        QCOMPARE(background(tab->compare_table, other, 3), UNFAVOURABLE_DIFFERENCE_COLOR);  // new spending
        // First shown in the service's order, largest difference first, with no sort indicator.
        QCOMPARE(first, 0);
        QCOMPARE(tab->compare_table->horizontalHeader()->sortIndicatorSection(), -1);
        // Sizes are compared without the sign, since the leading 490 is followed by negative
        // differences from -200 down to -40.
        for (int r = 1; r < tab->compare_table->rowCount(); ++r) {
            QVERIFY(std::abs(amount_of(tab->compare_table, r - 1, 3)) >= std::abs(amount_of(tab->compare_table, r, 3)));
        }
        // A header click sorts and shows the indicator; a refresh keeps the user's choice.
        tab->compare_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        // Sorting only rearranges the 18 rows kept by the limit, so Kategorie 03 follows directly
        // after Kategorie 00 by name.
        tab->refresh();
        QCOMPARE(tab->compare_table->item(0, 0)->text(), QStringLiteral("Kategorie 00"));
        QCOMPARE(tab->compare_table->item(1, 0)->text(), QStringLiteral("Kategorie 03"));
        QCOMPARE(tab->compare_table->horizontalHeader()->sortIndicatorSection(), 0);
        // Row numbers do not follow a category through a sort: this row now holds Kategorie 03.
        // The point here is that the comparison column carries no shade.
        QVERIFY(!background(tab->compare_table, other, 2).isValid());

        // Only the comparison changes; the current period stays and the same days are taken one
        // year earlier.
        select_data(tab->compare_combo, QStringLiteral("previous_year"));
        QCOMPARE(tab->compare_info_label->text(),
                 QStringLiteral("Aktuell: 01.03.2025 bis 15.03.2025 | Vergleich: 01.03.2024 bis 15.03.2024 "
                                "(Vorjahreszeitraum)"));
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that once per
    // row. The column names and types must agree with its QFETCH lines, and the values must be
    // streamed in the order the columns were added.
    void budget_views_and_headers_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("expected_headers");
        QTest::addColumn<QString>("label");
        // One category column is followed by budget, actual and deviation for month, quarter and
        // year, ten columns in all.
        QTest::newRow("combined") << "combined"
                                  << QStringList{"Kategorie",     "M Budget", "M Ist 03.2025", "M Δ",        "Q Budget",
                                                 "Q Ist Q1/2025", "Q Δ",      "J Budget",      "J Ist 2025", "J Δ"}
                                  << "Budgetkontrolle nach Valutadatum. Stichtag 15.03.2025. Kombinierte Sicht für "
                                     "aktuellen Monat (03.2025), aktuelles Quartal (Q1/2025) und laufendes Jahr 2025.";
        QTest::newRow("month") << "month" << QStringList{"Kategorie",    "Budget Monat", "Ist 03.2025",
                                                         "Abw. 03.2025", "Ist 02.2025",  "Abw. 02.2025"}
                               << "Budgetkontrolle nach Valutadatum. Stichtag 15.03.2025. Monatssicht mit aktuellem "
                                  "Monat (03.2025) und Vormonat (02.2025).";
        // The previous quarter crosses the turn of the year: from Q1/2025 it goes back to Q4/2024.
        QTest::newRow("quarter") << "quarter" << QStringList{"Kategorie",    "Budget Quartal", "Ist Q1/2025",
                                                             "Abw. Q1/2025", "Ist Q4/2024",    "Abw. Q4/2024"}
                                 << "Budgetkontrolle nach Valutadatum. Stichtag 15.03.2025. Quartalssicht mit "
                                    "aktuellem Quartal (Q1/2025) und Vorquartal (Q4/2024).";
        QTest::newRow("year") << "year" << QStringList{"Kategorie", "Budget Jahr", "Ist 2025", "Abw. 2025"}
                              << "Budgetkontrolle nach Valutadatum. Stichtag 15.03.2025. Jahressicht kumuliert ab "
                                 "01.01.2025.";
    }
    void budget_views_and_headers() {
        QFETCH(QString, view);
        QFETCH(QStringList, expected_headers);
        QFETCH(QString, label);
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        add_budget(food, 200);
        book(QStringLiteral("2025-03-10"), -230, food);
        book(QStringLiteral("2025-02-10"), -150, food);
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("current_month"));
        select_data(tab->compare_combo, QStringLiteral("previous_period"));
        // The pointer serves as an identity check: filling the table again would create new items.
        // It is taken after both combo boxes are set, and the March booking ensures there is a
        // row, so the later comparison is not between two null pointers.
        QTableWidgetItem* compare_item = tab->compare_table->item(0, 0);
        select_data(tab->budget_view_combo, view);
        QCOMPARE(headers(tab->budget_table), expected_headers);
        QCOMPARE(tab->budget_info_label->text(), label);
        QCOMPARE(tab->budget_table->rowCount(), 1);
        // Only the budget table was rebuilt.
        QCOMPARE(tab->compare_table->item(0, 0), compare_item);
        if (view == QLatin1String("month")) {
            // Budget tables show spending as a positive figure, and the deviation is actual minus
            // plan: 230 - 200 = 30 for March and 150 - 200 = -50 for February. For an expense a
            // positive deviation is therefore the bad one, unlike in the comparison table.
            QCOMPARE(tab->budget_table->item(0, 2)->text(), QStringLiteral("230,00 €"));
            QCOMPARE(tab->budget_table->item(0, 3)->text(), QStringLiteral("30,00 €"));
            QCOMPARE(background(tab->budget_table, 0, 3), UNFAVOURABLE_DEVIATION_COLOR);  // overspent
            QCOMPARE(tab->budget_table->item(0, 5)->text(), QStringLiteral("-50,00 €"));
            QCOMPARE(background(tab->budget_table, 0, 5), FAVOURABLE_COLOR);  // below plan
            QVERIFY(!background(tab->budget_table, 0, 2).isValid());
        }
        // This runs for all four views, so the March excess must mark the category even where the
        // month columns are not displayed.
        QCOMPARE(background(tab->budget_table, 0, 0), EXCEEDED_CATEGORY_COLOR);
    }

    void budget_anchor_dates() {
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        add_budget(fuel, 100);
        book(QStringLiteral("2024-12-05"), -40, fuel);
        book(QStringLiteral("2025-02-20"), -60, fuel);
        auto tab = make_tab();
        // "Alle": the latest booking, not today.
        QVERIFY(tab->budget_info_label->text().contains(QStringLiteral("Stichtag 20.02.2025.")));
        // A finished year is anchored at its last day, so the "current" month becomes December
        // 2024. The wording checked below belongs to the combined view, which is in force because
        // no view was chosen.
        select_data(tab->period_combo, QStringLiteral("last_year"));
        QVERIFY(tab->budget_info_label->text().contains(QStringLiteral("Stichtag 31.12.2024.")));
        QVERIFY(tab->budget_info_label->text().contains(QStringLiteral("aktuellen Monat (12.2024)")));
    }

    void exceeded_across_views_and_income_above_plan() {
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 income = category_id(QStringLiteral("Einnahmen"));
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        add_budget(fuel, 100);     // 2024: 1500 in February, nothing in the fourth quarter
        add_budget(income, 3000);  // December 2024: 3100
        add_budget(food, 400);     // within the plan everywhere
        book(QStringLiteral("2024-02-10"), -1500, fuel);
        book(QStringLiteral("2024-12-10"), 3100, income);
        book(QStringLiteral("2024-12-11"), -100, food);
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("last_year"));
        select_data(tab->budget_view_combo, QStringLiteral("month"));
        // Rows are looked up by category name, so the test does not depend on the order of the
        // budget table.
        const int fuel_row = row_of(tab->budget_table, QStringLiteral("Tanken"));
        // December has no fuel booking, so the month shows 0 - 100 = -100, well below plan. The
        // category is still marked, because the 1500 from February counts towards the year.
        QCOMPARE(tab->budget_table->item(fuel_row, 3)->text(), QStringLiteral("-100,00 €"));
        QCOMPARE(background(tab->budget_table, fuel_row, 0), EXCEEDED_CATEGORY_COLOR);  // exceeded in the year only
        const int income_row = row_of(tab->budget_table, QStringLiteral("Einnahmen"));
        // 3100 - 3000 = 100 has the same sign as an overspent expense, so the shading must take
        // the category type into account.
        QCOMPARE(tab->budget_table->item(income_row, 3)->text(), QStringLiteral("100,00 €"));
        // More income than planned is good news, not an excess.
        QCOMPARE(background(tab->budget_table, income_row, 3), FAVOURABLE_COLOR);
        QVERIFY(!background(tab->budget_table, income_row, 0).isValid());
        const int food_row = row_of(tab->budget_table, QStringLiteral("Lebensmittel"));
        QVERIFY(!background(tab->budget_table, food_row, 0).isValid());

        // The rule is called directly to pin its threshold: 0.009 is less than a cent and does not
        // count, while exactly 0.01 does. The year value stays at 0.009, so the quarter alone is
        // enough to mark the row.
        reporting::BudgetSummaryRow row;
        row.current_year_delta = 0.009;
        QVERIFY(!budget_row_exceeded(row));
        row.current_quarter_delta = 0.01;
        QVERIFY(budget_row_exceeded(row));
    }

    void history_views() {
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        auto tab = make_tab();
        // No budget exists yet, so the group appears with an explanation and a table without
        // columns.
        select_data(tab->history_combo, QStringLiteral("months"));
        QVERIFY(!tab->history_group->isHidden());
        QCOMPARE(tab->history_info_label->text(), QStringLiteral("Noch keine Budgetdaten für den Verlauf vorhanden."));
        QCOMPARE(tab->history_table->columnCount(), 0);

        add_budget(food, 100);
        book(QStringLiteral("2025-03-03"), -130, food);
        book(QStringLiteral("2025-02-03"), -70, food);
        // The budget and bookings were added after the tab was built; changing the period makes it
        // read them, and the history follows without being selected again.
        select_data(tab->period_combo, QStringLiteral("current_month"));
        QCOMPARE(tab->history_info_label->text(),
                 QStringLiteral("Budget-Verlauf nach Valutadatum. Stichtag 15.03.2025. Angezeigt werden die letzten 6 "
                                "Monate."));
        const QStringList h = headers(tab->history_table);
        // One category column plus three columns for each of six months, 1 + 6 * 3 = 19. Counting
        // back from March 2025, the oldest month is October 2024.
        QCOMPARE(h.size(), 19);
        QCOMPARE(h.mid(0, 4), (QStringList{QStringLiteral("Kategorie"), QStringLiteral("10.2024 Budget"),
                                           QStringLiteral("10.2024 Ist"), QStringLiteral("10.2024 Δ")}));
        QCOMPARE(h.last(), QStringLiteral("03.2025 Δ"));
        const int march = column_of(tab->history_table, QStringLiteral("03.2025 Δ"));
        const int february = column_of(tab->history_table, QStringLiteral("02.2025 Δ"));
        // Here too the deviation is actual minus plan: 130 - 100 = 30 in March and 70 - 100 = -30
        // in February.
        QCOMPARE(tab->history_table->item(0, march)->text(), QStringLiteral("30,00 €"));
        QCOMPARE(background(tab->history_table, 0, march), UNFAVOURABLE_DIFFERENCE_COLOR);  // overspent
        QCOMPARE(background(tab->history_table, 0, february), FAVOURABLE_COLOR);

        select_data(tab->history_combo, QStringLiteral("quarters"));
        QCOMPARE(tab->history_info_label->text(),
                 QStringLiteral("Budget-Verlauf nach Valutadatum. Stichtag 15.03.2025. Angezeigt werden die letzten 4 "
                                "Quartale."));
        // Four quarters counted back from Q1/2025 begin with Q2/2024, oldest on the left as with
        // the months.
        QCOMPARE(headers(tab->history_table).at(1), QStringLiteral("Q2/2024 Budget"));
        QCOMPARE(headers(tab->history_table).last(), QStringLiteral("Q1/2025 Δ"));

        // Switching the history off also clears the columns, so no old figures remain in the
        // hidden table.
        select_data(tab->history_combo, QStringLiteral("none"));
        QVERIFY(tab->history_group->isHidden());
        QCOMPARE(tab->history_info_label->text(), QStringLiteral("Kein Verlauf aktiv."));
        QCOMPARE(tab->history_table->columnCount(), 0);
    }

    void secondary_refresh_button_rereads() {
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        auto tab = make_tab();
        add_budget(food, 100);
        // The tab does not notice a budget added behind its back, so the table is still empty.
        // This check proves that the row below comes from the click.
        QCOMPARE(tab->budget_table->rowCount(), 0);
        // click() runs the connected slots before it returns, so the new row can be checked
        // without waiting for events.
        tab->secondary_refresh_button->click();
        QCOMPARE(tab->budget_table->rowCount(), 1);
    }
};

// Supplies main() and runs the private slots. They are found through the meta-object, whose
// generated code has to be included below because the class is defined in a .cpp file.
QTEST_MAIN(TestReportsTables)
#include "test_reports_tables.moc"
