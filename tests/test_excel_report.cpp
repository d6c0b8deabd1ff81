// The report workbook read back: our reader for sheets and values, the zip's
// XML for panes, widths and number formats, LibreOffice when it is installed.
#include "app/clock.h"
#include "app/database.h"
#include "app/export_service.h"
#include "app/import_service.h"
#include "app/reporting.h"
#include "export_test_support.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QtTest>

using export_test::cell;
using export_test::number;
using namespace reporting_fixture;

namespace {

// The tests that use this match exact substrings of the markup, so the order and spacing of
// attributes in the written XML count as well as their values.
QString xml(const QString& path, const QString& entry) {
    return QString::fromUtf8(export_test::zip_entry(path, entry));
}

// Both bounds belong to the period: the salary booked on 1 March and the late booking of 31 March
// are both expected in the bookings sheet. They are optionals because the export also takes open
// bounds.
const std::optional<QString> MARCH_FROM = QStringLiteral("2025-03-01");
const std::optional<QString> MARCH_TO = QStringLiteral("2025-03-31");

// Ids of the rows that seed() inserts. Tests use them to find a booking by its id instead of
// relying on where it lands in the sheet.
struct Seed {
    qint64 food, drugstore, salary;
    qint64 salary_booking, split_booking, formula_booking, late_value_booking;
};

// March 2025: salary, a split purchase, a booking whose party looks like a
// formula, and one whose value date lies in April.
Seed seed() {
    Seed s{};
    s.food = add_category(QStringLiteral("Essen"), QStringLiteral("expense"));
    s.drugstore = add_category(QStringLiteral("Drogeriemarkt"), QStringLiteral("expense"));
    s.salary = add_category(QStringLiteral("Gehalt"), QStringLiteral("income"));
    s.salary_booking = book(QStringLiteral("2025-03-01"), 2500.0, s.salary);
    // No other booking gets a balance. bookings_sheet needs both cases: column K filled for the
    // salary and absent for the formula booking.
    database::execute(QStringLiteral("UPDATE transactions SET balance_after = 1234.5 WHERE id = ?"),
                      {s.salary_booking});
    // The booking itself gets no category; the two parts carry them and add up to its amount: -60
    // and -40 make -100.
    s.split_booking = book(QStringLiteral("2025-03-05"), -100.0);
    add_split(s.split_booking, 1, s.food, -60.0);
    add_split(s.split_booking, 2, s.drugstore, -40.0);
    Booking b;
    b.booking_date = QStringLiteral("2025-03-10");
    b.value_date = QStringLiteral("2025-03-10");
    b.amount = -20.0;
    b.category_id = s.drugstore;
    // The leading equals sign is the point: a writer that guesses types from the text would turn
    // this into a live formula.
    b.party_name = QStringLiteral("=HYPERLINK(\"http://example.org\")");
    // The line break has to come back from the sheet unchanged, so it must not be dropped or
    // turned into a space.
    b.purpose = QStringLiteral("Zeile 1\nZeile 2");
    b.party_iban = QStringLiteral("DE02120300000000202051");
    s.formula_booking = add_booking(b);
    // This booking separates the two date bases. The summary goes by value date and leaves it out,
    // so Essen stays at -60.00 and not -65.00; the bookings sheet goes by booking date and lists
    // it.
    Booking late;
    late.booking_date = QStringLiteral("2025-03-31");
    late.value_date = QStringLiteral("2025-04-02");
    late.amount = -5.0;
    late.category_id = s.food;
    s.late_value_booking = add_booking(late);
    return s;
}

}  // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, so no
// test sees the bookings or files of another. Most tests export to a file, read it back as a
// workbook, and turn to the raw XML only for what the reader does not return.
class TestExcelReport : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder_ = std::make_unique<test_support::DataFolder>();
        // The export time is printed into the sheets, so it has to be fixed. Hour, minute and
        // second below ten also check the padding: 9, 7 and 3 must appear as 09:07:03.
        appclock::set_fixed(QDateTime(QDate(2025, 4, 2), QTime(9, 7, 3)));
    }
    // The fixed time is not part of the data folder, so replacing the folder would not undo it.
    void cleanup() { appclock::reset(); }

    void calculate_totals_sums_signs_separately() {
        std::vector<reporting::CategorySummaryRow> rows(4);
        rows[0].total_amount = 0.1;
        rows[1].total_amount = 0.2;
        rows[2].total_amount = -0.3;
        // A zero amount must leave both totals as they are.
        rows[3].total_amount = 0.0;
        const auto totals = export_service::calculate_totals(rows);
        QCOMPARE(totals.income_total, 0.1 + 0.2);  // unrounded, in row order
        QCOMPARE(totals.expense_total, -0.3);
        // Rounded sums would fail here. In binary, 0.1 + 0.2 - 0.3 leaves about 5.6e-17, and
        // QCOMPARE's tolerance for doubles is relative, so a saldo of exactly 0 does not pass for
        // it.
        QCOMPARE(totals.saldo, (0.1 + 0.2) + -0.3);
        // Without rows the totals are plain zeros, not an error.
        const auto none = export_service::calculate_totals({});
        QCOMPARE(none.income_total, 0.0);
        QCOMPARE(none.saldo, 0.0);
    }

    // Checks the first sheet from top to bottom: title lines in rows 1 to 3, headers in row 5, one
    // row per category from row 6, then the total row and the three closing lines. The second half
    // checks the same cells' formats in the XML.
    void summary_sheet() {
        seed();
        const QString path = folder_->temp_path(QStringLiteral("bericht.xlsx"));
        QCOMPARE(export_service::export_summary_to_excel(path, MARCH_FROM, MARCH_TO, 3), path);
        import_service::XlsxWorkbook book(path);
        QCOMPARE(book.sheet_names(), (QStringList{"Auswertung", "Buchungen", "Budgets", "Budget-Verlauf"}));
        // Sheets are counted from 0 here, while cell() and number() count rows and columns from 1
        // and the XML entries start at sheet1.xml. Sheet 0 is therefore sheet1.xml.
        const auto sheet = book.read_sheet(0);
        QCOMPARE(cell(sheet, 1, 1), QStringLiteral("Saldarium"));
        QCOMPARE(cell(sheet, 2, 1), QStringLiteral("Zeitraum nach Valutadatum: 01.03.2025 bis 31.03.2025 | Ebene: 3"));
        QCOMPARE(cell(sheet, 3, 1), QStringLiteral("Exportiert am: 02.04.2025 09:07:03"));
        QCOMPARE(cell(sheet, 4, 1), QString());
        // The header list counts from 0 and the columns from 1, hence c - 1.
        for (int c = 1; c <= 4; ++c) QCOMPARE(cell(sheet, 5, c), export_service::SUMMARY_HEADERS.at(c - 1));
        // Value basis: the April value date is left out; the split's parts count separately.
        QCOMPARE(cell(sheet, 6, 1), QStringLiteral("Gehalt"));
        QCOMPARE(cell(sheet, 6, 2), QStringLiteral("Einnahme"));
        QCOMPARE(number(sheet, 6, 3), 1.0);
        QCOMPARE(number(sheet, 6, 4), 2500.0);
        QCOMPARE(cell(sheet, 7, 1), QStringLiteral("Drogeriemarkt"));
        // Two entries: the split's second part of -40.00 and the formula booking of -20.00,
        // together -60.00. That ties with Essen, and the test expects Drogeriemarkt first.
        QCOMPARE(number(sheet, 7, 3), 2.0);
        QCOMPARE(number(sheet, 7, 4), -60.0);
        QCOMPARE(cell(sheet, 8, 1), QStringLiteral("Essen"));
        QCOMPARE(cell(sheet, 8, 2), QStringLiteral("Ausgabe"));
        QCOMPARE(number(sheet, 8, 4), -60.0);
        QCOMPARE(cell(sheet, 9, 1), QString());
        QCOMPARE(cell(sheet, 10, 1), QStringLiteral("Gesamt"));
        // The count adds up the category rows, 1 + 2 + 1 = 4, so the split booking counts twice
        // although only three bookings have a value date in March.
        QCOMPARE(number(sheet, 10, 3), 4.0);
        // 2500.00 - 60.00 - 60.00 = 2380.00. The saldo in row 15 must show the same figure.
        QCOMPARE(number(sheet, 10, 4), 2380.0);
        QCOMPARE(cell(sheet, 13, 1), QStringLiteral("Einnahmen gesamt"));
        QCOMPARE(number(sheet, 13, 2), 2500.0);
        QCOMPARE(cell(sheet, 14, 1), QStringLiteral("Ausgaben gesamt"));
        QCOMPARE(number(sheet, 14, 2), -120.0);
        QCOMPARE(cell(sheet, 15, 1), QStringLiteral("Saldo"));
        QCOMPARE(number(sheet, 15, 2), 2380.0);
        // Empty rows in between count as rows, so 15 also says that nothing follows the saldo
        // line.
        QCOMPARE(int(sheet.rows.size()), 15);

        const QString x = xml(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QString styles = xml(path, QStringLiteral("xl/styles.xml"));
        QVERIFY(x.contains(QStringLiteral("tabSelected=\"1\"")));
        // The five rows down to the headers stay in place while scrolling; A6, the first category
        // row, is the first one that moves.
        QVERIFY(x.contains(
            QStringLiteral("<pane ySplit=\"5\" topLeftCell=\"A6\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
        // A cell holds only an index into the style table. The cell is looked up in the sheet, its
        // index is read, and the matching entry is taken from styles.xml.
        auto xf = [&](const QString& ref) {
            return export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(x, ref)));
        };
        auto fmt = [&](const QString& ref) {
            return export_test::number_format_of(styles, export_test::style_index(export_test::cell_xml(x, ref)));
        };
        // Two sections, split by the semicolon: the first for positive amounts and zero, the
        // second for negative ones, which turn red and keep their minus sign.
        const QString amount = QStringLiteral("#,##0.00 €;[Red]-#,##0.00 €");
        for (const char* ref : {"D6", "D8", "D10", "B13", "B14", "B15"})
            QCOMPARE(fmt(QString::fromLatin1(ref)), amount);
        // Column C holds counts, not money, so it must not pick up the amount format. An empty
        // text stands for no format of its own.
        QCOMPARE(fmt(QStringLiteral("C6")), QString());
        // Header: fill, bold white, centred both ways, thin bottom border.
        const QString header = xf(QStringLiteral("A5"));
        QVERIFY(header.contains(QStringLiteral("<alignment horizontal=\"center\" vertical=\"center\"/>")));
        // Entry 0 is the plain default in both the border and the fill table, so any other index
        // means that the header has one of its own.
        QVERIFY(!header.contains(QStringLiteral("borderId=\"0\"")) && !header.contains(QStringLiteral("fillId=\"0\"")));
        // This and the next check search the whole style table. They show that the border and the
        // grey italic font are defined, not which cell uses them.
        QVERIFY(styles.contains(QStringLiteral("<bottom style=\"thin\"><color rgb=\"FFD9D9D9\"/></bottom>")));
        QVERIFY(styles.contains(QStringLiteral("<font><i/><sz val=\"11\"/><color rgb=\"FF666666\"/>")));
        // Bold lines: "Gesamt" and "Saldo" with their numbers; "Einnahmen gesamt" is plain.
        auto font_of = [&](const QString& ref) {
            // Fonts are indirect as well: the cell's style entry names a fontId, which is the
            // position of a font element in the fonts table, counted from 0.
            const auto m = QRegularExpression(QStringLiteral("fontId=\"(\\d+)\"")).match(xf(ref));
            const int id = m.captured(1).toInt();
            const int start = int(styles.indexOf(QStringLiteral("<fonts")));
            // The lazy match ends each hit at the first closing tag. A greedy one would take all
            // fonts as a single hit and the counting below would be off.
            QRegularExpressionMatchIterator it =
                QRegularExpression(QStringLiteral("<font>.*?</font>")).globalMatch(styles.mid(start));
            for (int i = 0; it.hasNext(); ++i) {
                const QString f = it.next().captured(0);
                if (i == id) return f;
            }
            // An id beyond the table gives an empty text, which fails the checks for bold.
            return QString();
        };
        for (const char* ref : {"A10", "C10", "D10", "A15", "B15"})
            QVERIFY2(font_of(QString::fromLatin1(ref)).contains(QStringLiteral("<b/>")), ref);
        // The counterpart to the loop above: it fails if bold were simply set on all the closing
        // lines.
        QVERIFY(!font_of(QStringLiteral("A13")).contains(QStringLiteral("<b/>")));
        QVERIFY(font_of(QStringLiteral("A1")).contains(QStringLiteral("<b/><sz val=\"14\"/>")));
        // The file stores each width 0.7109375 larger than the nominal one listed here, so 24 is
        // found as 24.7109375.
        const double widths[] = {24, 14, 12, 16};
        for (int col = 1; col <= 4; ++col) {
            // Both %1 are replaced by the same number, so every column needs a col element of its
            // own. Neighbours of equal width written as one range would not match.
            const auto m =
                QRegularExpression(QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"([\\d.]+)\"").arg(col)).match(x);
            QVERIFY(m.hasMatch() && qAbs(m.captured(1).toDouble() - widths[col - 1] - 0.7109375) < 1e-6);
        }
    }

    // Column A is as wide as its longest category path, up to a limit; a longer path wraps.
    void name_column_fits_its_paths_data() {
        QTest::addColumn<QStringList>("path");  // main, sub and detail category
        // -1 means that the width depends on the length of the path as printed, which the test
        // works out once it has read the cell.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wraps");
        // Four characters would need far less, so this row checks the lower limit of 24.
        QTest::newRow("short names") << QStringList{"Haus"} << 24.0 << false;
        QTest::newRow("three levels") << QStringList{"Wohnen", "Nebenkosten", "Strom und Gas Vorauszahlung"} << -1.0
                                      << false;
        // The three names alone come to 77 characters, more than the limit of 60 even before
        // separators are added.
        QTest::newRow("beyond the limit")
            << QStringList{"Versicherungen und Vorsorge", "Altersvorsorge und Rente", "Riester-Vertrag Ehepartner"}
            << 60.0 << true;
    }
    void name_column_fits_its_paths() {
        QFETCH(QStringList, path);
        QFETCH(double, width);
        QFETCH(bool, wraps);
        std::optional<qint64> parent;
        // Each category becomes the child of the one before it, and the first has no parent. After
        // the loop, parent holds the innermost category. The path must not be empty, or there
        // would be nothing to book on.
        for (const QString& name : path) parent = add_category(name, QStringLiteral("expense"), parent);
        book(QStringLiteral("2025-03-03"), -30.0, *parent);
        const QString file = folder_->temp_path(QStringLiteral("breite.xlsx"));
        export_service::export_summary_to_excel(file, MARCH_FROM, MARCH_TO, 3);
        import_service::XlsxWorkbook workbook(file);
        // The path is read from the sheet instead of being put together here, so the test does not
        // depend on the separator between the levels.
        const QString full = cell(workbook.read_sheet(0), 6, 1);
        QVERIFY2(full.endsWith(path.last()), qPrintable(full));
        // The expected rule is the text length plus two characters of margin.
        if (width < 0) width = double(full.size()) + 2;
        // Guards the test data: a path that does not fit into 60 has to be marked as wrapping,
        // otherwise the row would expect an impossible width.
        QVERIFY(full.size() + 2 <= 60 || wraps);
        const QString x = xml(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        const auto m = QRegularExpression(QStringLiteral("<col min=\"1\" max=\"1\" width=\"([\\d.]+)\"")).match(x);
        QVERIFY(m.hasMatch());
        // The tolerance of one leaves room for the fixed extra of about 0.71 that the file adds to
        // a width.
        QVERIFY2(qAbs(m.captured(1).toDouble() - width) < 1, qPrintable(m.captured(1)));
        const QString styles = xml(file, QStringLiteral("xl/styles.xml"));
        const QString xf =
            export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(x, QStringLiteral("A6"))));
        // Compared with wraps in both directions: a short path must not be marked for wrapping
        // either.
        QCOMPARE(xf.contains(QStringLiteral("wrapText=\"1\"")), wraps);
        // A wrapped name gets a row tall enough for its lines.
        const auto row = QRegularExpression(QStringLiteral("<row r=\"6\"[^>]*>")).match(x).captured(0);
        QCOMPARE(row.contains(QStringLiteral("ht=\"30\"")), wraps);
    }

    // Checks the second sheet: two title lines, headers in row 4 and one row per booking from row
    // 5. Values come from the reader, formats and cell types from the XML.
    void bookings_sheet() {
        const Seed s = seed();
        const QString path = folder_->temp_path(QStringLiteral("bericht.xlsx"));
        export_service::export_summary_to_excel(path, MARCH_FROM, MARCH_TO);
        import_service::XlsxWorkbook book(path);
        const auto sheet = book.read_sheet(1);
        QCOMPARE(cell(sheet, 1, 1), QStringLiteral("Buchungen"));
        QCOMPARE(cell(sheet, 2, 1), QStringLiteral("Exportiert am: 02.04.2025 09:07:03"));
        for (int c = 1; c <= 13; ++c) QCOMPARE(cell(sheet, 4, c), export_service::DETAIL_HEADERS.at(c - 1));
        // Booking basis: the booking with the April value date is listed (first: newest value date).
        QCOMPARE(int(sheet.rows.size()), 8);
        // Four bookings fill rows 5 to 8; the split booking takes one row here and not one per
        // part.
        QCOMPARE(number(sheet, 5, 1), double(s.late_value_booking));
        QCOMPARE(cell(sheet, 5, 2), QStringLiteral("31.03.2025"));
        QCOMPARE(cell(sheet, 5, 3), QStringLiteral("02.04.2025"));
        // Apart from the first row, the order is not tested, so the rows are looked up by id. Rows
        // count from 1, which leaves 0 free for "not found"; the check after the loop catches that
        // before the numbers are used.
        int split_row = 0, formula_row = 0, salary_row = 0;
        for (int r = 5; r <= 8; ++r) {
            const qint64 id = qint64(number(sheet, r, 1));
            if (id == s.split_booking) split_row = r;
            if (id == s.formula_booking) formula_row = r;
            if (id == s.salary_booking) salary_row = r;
        }
        QVERIFY(split_row && formula_row && salary_row);
        QVERIFY(cell(sheet, split_row, 12).startsWith(QStringLiteral("Aufgeteilt: ")));
        // The names follow the order in which seed() added the parts. Sorted by name,
        // Drogeriemarkt would come first.
        QCOMPARE(cell(sheet, split_row, 12), QStringLiteral("Aufgeteilt: Essen, Drogeriemarkt"));
        QCOMPARE(cell(sheet, split_row, 13), QStringLiteral("ja"));
        QCOMPARE(cell(sheet, salary_row, 13), QStringLiteral("nein"));
        QCOMPARE(number(sheet, salary_row, 11), 1234.5);
        // The text has to come back exactly as booked, without an added apostrophe or other
        // prefix.
        QCOMPARE(cell(sheet, formula_row, 4), QStringLiteral("=HYPERLINK(\"http://example.org\")"));
        QCOMPARE(cell(sheet, formula_row, 5), QStringLiteral("DE02120300000000202051"));
        QCOMPARE(cell(sheet, formula_row, 8), QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(number(sheet, formula_row, 9), -20.0);
        QCOMPARE(cell(sheet, formula_row, 10), QStringLiteral("EUR"));
        QCOMPARE(cell(sheet, formula_row, 12), QStringLiteral("Drogeriemarkt"));
        // Dates are texts, not spreadsheet dates.
        QCOMPARE(export_test::kind(sheet, formula_row, 2), import_service::XlsxCell::Kind::Text);

        const QString x = xml(path, QStringLiteral("xl/worksheets/sheet2.xml"));
        const QString styles = xml(path, QStringLiteral("xl/styles.xml"));
        QVERIFY(x.contains(
            QStringLiteral("<pane ySplit=\"4\" topLeftCell=\"A5\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
        // The formula-looking text is a string cell, no formula.
        const QString party = export_test::cell_xml(x, QStringLiteral("D%1").arg(formula_row));
        // Text may be stored as a reference to the shared strings or directly in the cell. Both
        // are valid, so the test accepts either and only rules out a formula element.
        QVERIFY2((party.contains(QStringLiteral("t=\"s\"")) || party.contains(QStringLiteral("t=\"inlineStr\""))) &&
                     !party.contains(QStringLiteral("<f>")),
                 qPrintable(party));
        QVERIFY(!x.contains(QStringLiteral("<f>")));
        // No balance: no cell at all in K; with balance: the amount format.
        QVERIFY(export_test::cell_xml(x, QStringLiteral("K%1").arg(formula_row)).isEmpty());
        const QString amount = QStringLiteral("#,##0.00 €;[Red]-#,##0.00 €");
        QCOMPARE(export_test::number_format_of(
                     styles, export_test::style_index(export_test::cell_xml(x, QStringLiteral("K%1").arg(salary_row)))),
                 amount);
        QCOMPARE(export_test::number_format_of(
                     styles, export_test::style_index(export_test::cell_xml(x, QStringLiteral("I%1").arg(salary_row)))),
                 amount);
        // Data cells wrap and sit at the top, also empty texts.
        for (const QString& ref : {QStringLiteral("A5"), QStringLiteral("D5"), QStringLiteral("H%1").arg(formula_row),
                                   QStringLiteral("M8")}) {
            // The chosen cells cover different cases: A5 is a number, D5 the empty party of the
            // late booking, H a text with a line break and M8 the last cell of the table. D5 must
            // therefore exist with a style although it has no text.
            const QString xf = export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(x, ref)));
            QVERIFY2(xf.contains(QStringLiteral("vertical=\"top\"")) && xf.contains(QStringLiteral("wrapText=\"1\"")),
                     qPrintable(ref));
        }
        const double widths[] = {10, 14, 14, 28, 28, 18, 20, 40, 14, 12, 18, 18, 16};
        for (int col = 1; col <= 13; ++col) {
            const auto m =
                QRegularExpression(QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"([\\d.]+)\"").arg(col)).match(x);
            QVERIFY(m.hasMatch() && qAbs(m.captured(1).toDouble() - widths[col - 1] - 0.7109375) < 1e-6);
        }
    }

    // Checks the two budget sheets. The figures are compared with what reporting returns for the
    // same period, so this tests how the values reach the cells and not how they are calculated.
    void budget_sheets() {
        const Seed s = seed();
        add_budget(s.food, 200.0);
        add_budget(s.salary, 30000.0, QStringLiteral("yearly"));
        const QString path = folder_->temp_path(QStringLiteral("budget.xlsx"));
        export_service::export_summary_to_excel(path, MARCH_FROM, MARCH_TO);
        import_service::XlsxWorkbook book(path);
        const auto budgets = book.read_sheet(2);
        for (int c = 1; c <= 10; ++c) QCOMPARE(cell(budgets, 1, c), export_service::BUDGET_SHEET_HEADERS.at(c - 1));
        // The arguments have to match what the export uses: level 3 and the value date as basis.
        // With another basis the late booking could shift the actual figures.
        const auto expected = reporting::budget_summary(MARCH_FROM, MARCH_TO, 3, std::nullopt, QStringLiteral("value"));
        QCOMPARE(int(budgets.rows.size()), 1 + int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            // Row 1 holds the headers, so entry 0 is in row 2.
            const int r = int(i) + 2;
            QCOMPARE(cell(budgets, r, 1), expected[i].category_name);
            QCOMPARE(number(budgets, r, 2), expected[i].month_budget);
            QCOMPARE(number(budgets, r, 3), expected[i].current_month_actual);
            QCOMPARE(number(budgets, r, 4), expected[i].current_month_delta);
            QCOMPARE(number(budgets, r, 10), expected[i].current_year_delta);
        }
        const auto history = book.read_sheet(3);
        QCOMPARE(cell(history, 1, 1), QStringLiteral("Kategorie"));
        // The history covers six months and ends with the month of the report's end date, March
        // 2025, although the clock is set to April. Three columns per month plus the category name
        // make 6 * 3 + 1 = 19.
        QCOMPARE(cell(history, 1, 2), QStringLiteral("10.2024 Budget"));
        QCOMPARE(cell(history, 1, 3), QStringLiteral("10.2024 Ist"));
        QCOMPARE(cell(history, 1, 4), QStringLiteral("10.2024 Δ"));
        QCOMPARE(cell(history, 1, 19), QStringLiteral("03.2025 Δ"));
        QCOMPARE(int(history.rows.at(0).size()), 19);
        // The header row and one row for each of the two budgets.
        QCOMPARE(int(history.rows.size()), 3);

        const QString styles = xml(path, QStringLiteral("xl/styles.xml"));
        const QString b = xml(path, QStringLiteral("xl/worksheets/sheet3.xml"));
        const QString h = xml(path, QStringLiteral("xl/worksheets/sheet4.xml"));
        // The budget sheets use another format than the amounts elsewhere: it has a single
        // section, so negative figures are not turned red.
        const QString budget_format = QStringLiteral("#,##0.00 [$€-407]");
        // The first and last number columns of the first budget, and one cell of the second
        // budget's row.
        for (const char* ref : {"B2", "J2", "E3"}) {
            QCOMPARE(export_test::number_format_of(
                         styles, export_test::style_index(export_test::cell_xml(b, QString::fromLatin1(ref)))),
                     budget_format);
        }
        // S is column 19, so these are the first and the last figure of the history.
        for (const char* ref : {"B2", "S3"}) {
            QCOMPARE(export_test::number_format_of(
                         styles, export_test::style_index(export_test::cell_xml(h, QString::fromLatin1(ref)))),
                     budget_format);
        }
        QVERIFY(!b.contains(QStringLiteral("<pane")) && !h.contains(QStringLiteral("<pane")));
        // Budget headers: fill and font, default alignment, no border.
        const QString header =
            export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(b, QStringLiteral("A1"))));
        QVERIFY(header.contains(QStringLiteral("borderId=\"0\"")) && !header.contains(QStringLiteral("<alignment")));
        QVERIFY(b.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"42.7109375\"")));
        // Neighbouring columns of equal width are written as one range here. Giving one of them a
        // different width would break up the range and with it this match.
        QVERIFY(b.contains(QStringLiteral("<col min=\"2\" max=\"10\" width=\"14.7109375\"")));
        QVERIFY(h.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"38.7109375\"")));
        QVERIFY(h.contains(QStringLiteral("<col min=\"2\" max=\"19\" width=\"14.7109375\"")));
    }

    // With nothing to report, the file still has all its sheets and headings. The category rows
    // drop out and the total row moves up: it stands in row 7 plus the number of categories, so
    // row 7 here and row 10 with three.
    void empty_database_and_no_budgets() {
        const QString path = folder_->temp_path(QStringLiteral("leer.xlsx"));
        export_service::export_summary_to_excel(path);
        import_service::XlsxWorkbook book(path);
        const auto summary = book.read_sheet(0);
        QCOMPARE(cell(summary, 2, 1), QStringLiteral("Zeitraum nach Valutadatum: alle Buchungen | Ebene: 3"));
        QCOMPARE(cell(summary, 7, 1), QStringLiteral("Gesamt"));
        QCOMPARE(number(summary, 7, 3), 0.0);
        // The empty sum is written as 0 and not left out as an empty cell.
        QCOMPARE(cell(summary, 7, 4), QStringLiteral("0"));
        QCOMPARE(cell(summary, 10, 1), QStringLiteral("Einnahmen gesamt"));
        QCOMPARE(cell(summary, 12, 1), QStringLiteral("Saldo"));
        const auto budgets = book.read_sheet(2);
        QCOMPARE(int(budgets.rows.size()), 1);
        const auto history = book.read_sheet(3);
        QCOMPARE(int(history.rows.size()), 1);
        // Without budgets the history has no month columns either, just the category heading.
        QCOMPARE(int(history.rows.at(0).size()), 1);
        QCOMPARE(cell(history, 1, 1), QStringLiteral("Kategorie"));
        // Two title lines, an empty row and the headers.
        QCOMPARE(int(book.read_sheet(1).rows.size()), 4);
    }

    // Tests the report level and the account filter in one export. At level 1 the booking on
    // Garten has to appear under its parent Haus.
    void level_and_account_filters() {
        const qint64 cash =
            database::execute(QStringLiteral("INSERT INTO accounts (name, active) VALUES ('Kasse', 1)"));
        const qint64 home = add_category(QStringLiteral("Haus"), QStringLiteral("expense"));
        const qint64 garden = add_category(QStringLiteral("Garten"), QStringLiteral("expense"), home);
        // Same category but a different account: without the filter the amount would be -42.00
        // instead of -12.00.
        book(QStringLiteral("2025-03-03"), -30.0, garden, 1);
        book(QStringLiteral("2025-03-04"), -12.0, garden, cash);
        const QString path = folder_->temp_path(QStringLiteral("ebene.xlsx"));
        export_service::export_summary_to_excel(path, MARCH_FROM, MARCH_TO, 1, cash);
        import_service::XlsxWorkbook book(path);
        const auto summary = book.read_sheet(0);
        QVERIFY(cell(summary, 2, 1).endsWith(QStringLiteral("| Ebene: 1")));
        QCOMPARE(cell(summary, 6, 1), QStringLiteral("Haus"));
        QCOMPARE(number(summary, 6, 4), -12.0);
        // The filter applies to the bookings sheet too: four heading rows and one booking.
        QCOMPARE(int(book.read_sheet(1).rows.size()), 5);
    }

    void missing_folder_is_created_and_errors_raise() {
        // None of the three folders exists yet; the export has to create them all.
        const QString nested = folder_->temp_path(QStringLiteral("a/b/c/bericht.xlsx"));
        export_service::export_summary_to_excel(nested);
        QVERIFY(QFileInfo::exists(nested));
        // Replacing an existing file.
        seed();
        // The file was first written from an empty database, when row 6 held no category. Finding
        // Gehalt there shows that the old content was replaced.
        export_service::export_summary_to_excel(nested, MARCH_FROM, MARCH_TO);
        import_service::XlsxWorkbook book(nested);
        QCOMPARE(cell(book.read_sheet(0), 6, 1), QStringLiteral("Gehalt"));
        // A plain file stands where a folder would be needed, so the folder cannot be created.
        const QString blocker = folder_->temp_path(QStringLiteral("datei"));
        test_support::write_file(blocker, "x");
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 export_service::export_summary_to_excel(blocker + QStringLiteral("/x.xlsx")));
        // Here the target itself is an existing folder.
        QVERIFY_THROWS_EXCEPTION(std::exception, export_service::export_summary_to_excel(folder_->root()));
        // The failed exports must leave the four seeded bookings untouched.
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 4);
    }

    // The name says what the file holds: the period of the report.
    void suggested_file_names_data() {
        QTest::addColumn<QString>("from");  // empty: no bound
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::newRow("whole month") << "2025-03-01"
                                     << "2025-03-31"
                                     << "Saldarium_Auswertung_2025-03.xlsx";
        // A period that starts on the 1st and ends within the same month is named after the month,
        // even when it stops early.
        QTest::newRow("month so far") << "2025-03-01"
                                      << "2025-03-03"
                                      << "Saldarium_Auswertung_2025-03.xlsx";
        QTest::newRow("quarter") << "2025-04-01"
                                 << "2025-06-30"
                                 << "Saldarium_Auswertung_2025-Q2.xlsx";
        QTest::newRow("year") << "2025-01-01"
                              << "2025-12-31"
                              << "Saldarium_Auswertung_2025.xlsx";
        // The same goes for a year: from 1 January up to a day in August still gives just the
        // year.
        QTest::newRow("year so far") << "2024-01-01"
                                     << "2024-08-15"
                                     << "Saldarium_Auswertung_2024.xlsx";
        QTest::newRow("custom") << "2025-03-05"
                                << "2025-04-20"
                                << "Saldarium_Auswertung_2025-03-05_bis_2025-04-20.xlsx";
        // This one starts on the 1st and ends on the last day of a month, but it fits no single
        // month, quarter or year, so both dates are spelled out.
        QTest::newRow("over a year end") << "2024-12-01"
                                         << "2025-01-31"
                                         << "Saldarium_Auswertung_2024-12-01_bis_2025-01-31.xlsx";
        QTest::newRow("from only") << "2025-03-05"
                                   << ""
                                   << "Saldarium_Auswertung_ab_2025-03-05.xlsx";
        QTest::newRow("to only") << ""
                                 << "2025-03-05"
                                 << "Saldarium_Auswertung_bis_2025-03-05.xlsx";
        QTest::newRow("everything") << ""
                                    << ""
                                    << "Saldarium_Auswertung_gesamt.xlsx";
    }
    void suggested_file_names() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        // The table marks a missing bound with an empty text, while the export functions expect an
        // empty optional.
        const auto bound = [](const QString& date) {
            return date.isEmpty() ? std::nullopt : std::optional<QString>(date);
        };
        QCOMPARE(export_service::suggest_export_file_name(QStringLiteral("xlsx"), bound(from), bound(to)), name);
        // The PDF name differs only in its suffix, so it is derived from the expected name and not
        // listed a second time.
        QString pdf = name;
        pdf.replace(QStringLiteral(".xlsx"), QStringLiteral(".pdf"));
        QCOMPARE(export_service::suggest_export_file_name(QStringLiteral("pdf"), bound(from), bound(to)), pdf);
        // The folder does not exist beforehand. Asking for a suggested path creates it, as the
        // isDir check below confirms.
        const QString custom = folder_->temp_path(QStringLiteral("exporte"));
        QCOMPARE(export_service::suggest_export_file(QStringLiteral("xlsx"), custom, bound(from), bound(to)),
                 QDir(custom).filePath(name));
        QVERIFY(QFileInfo(custom).isDir());
        // A missing suffix is added. An existing one is recognised whatever its case and keeps its
        // spelling, so BERICHT.XLSX does not become BERICHT.XLSX.xlsx.
        QCOMPARE(export_service::with_file_suffix(QStringLiteral("bericht"), QStringLiteral(".xlsx")),
                 QStringLiteral("bericht.xlsx"));
        QCOMPARE(export_service::with_file_suffix(QStringLiteral("BERICHT.XLSX"), QStringLiteral(".xlsx")),
                 QStringLiteral("BERICHT.XLSX"));
        QCOMPARE(export_service::with_file_suffix(QStringLiteral("bericht.Pdf"), QStringLiteral(".pdf")),
                 QStringLiteral("bericht.Pdf"));
    }

    void libreoffice_reads_the_workbook() {
        const QString soffice = export_test::find_soffice();
        // LibreOffice is optional on a test machine, so its absence skips the test and does not
        // fail it.
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed");
        seed();
        const QString path = folder_->temp_path(QStringLiteral("lo.xlsx"));
        export_service::export_summary_to_excel(path, MARCH_FROM, MARCH_TO);
        // LibreOffice writes its own XLSX; our reader must find the same values in it.
        const QString converted = export_test::soffice_convert(soffice, path, QStringLiteral("xlsx"),
                                                               folder_->temp_path(QStringLiteral("lo")));
        QVERIFY(!converted.isEmpty());
        import_service::XlsxWorkbook book(converted);
        QCOMPARE(book.sheet_names(), (QStringList{"Auswertung", "Buchungen", "Budgets", "Budget-Verlauf"}));
        const auto summary = book.read_sheet(0);
        QCOMPARE(cell(summary, 10, 1), QStringLiteral("Gesamt"));
        QCOMPARE(number(summary, 10, 4), 2380.0);
        const auto bookings = book.read_sheet(1);
        // The search goes over all booking rows because their order is not what is tested here. A
        // formula would not come back as this text.
        bool found = false;
        for (int r = 5; r <= 8; ++r)
            found = found || cell(bookings, r, 4) == QStringLiteral("=HYPERLINK(\"http://example.org\")");
        QVERIFY(found);
        // The negative amount format survives: red with a leading minus.
        const QString styles = xml(converted, QStringLiteral("xl/styles.xml"));
        // LibreOffice spells the format its own way, so the pattern ignores the case of the colour
        // name and allows a backslash before the minus sign.
        QVERIFY2(
            QRegularExpression(QStringLiteral("\\[RED\\]\\\\?-#,##0\\.00"), QRegularExpression::CaseInsensitiveOption)
                .match(styles)
                .hasMatch(),
            qPrintable(styles.left(600)));
    }

private:
    // Holds the database and all exported files of the current test. It is empty until init() has
    // run, so it can only be used inside test functions.
    std::unique_ptr<test_support::DataFolder> folder_;
};

QTEST_MAIN(TestExcelReport)
#include "test_excel_report.moc"
