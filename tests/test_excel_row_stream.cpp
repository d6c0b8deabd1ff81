// Rows written through the row stream read back as the very XML the library
// writes for the same cells: same sheet, same styles, same extent.
#include "app/export_service/xlsx_row_stream.h"
#include "app/export_service/xlsx_writer.h"
#include "export_test_support.h"
#include "support/test_support.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using export_service::xlsx::CellStyle;
using export_service::xlsx::Format;
using export_service::xlsx::RowStream;
using export_service::xlsx::Workbook;
using export_service::xlsx::Worksheet;

namespace {

// One row of cells: a number with a style, the text with a style, a blank with
// a style, a number and the text without style, and a blank without style.
struct Cells {
    // Goes into two cells of its row, column 1 with the wrap style and column 4 without style, so
    // one test text covers both ways of writing a string.
    QString text;
    // Likewise written twice, to column 0 with the amount style and to column 3 without.
    double value = 0;
};

// Formats belong to the workbook that made them, so each book fills its own pair through
// add_styles and hands it to the row writer. A format from one book must not be used in the other.
struct Styles {
    Format wrap = nullptr;
    Format amount = nullptr;
};

// Both books being compared call this, and at the same point, before any cell is written. The
// styles are therefore registered in the same order with the same properties, which the comparison
// of styles.xml and of the style numbers in the cells relies on.
Styles add_styles(Workbook& book) {
    CellStyle wrap;
    wrap.wrap = true;
    wrap.v_align = CellStyle::VAlign::Top;
    // The amount style starts as a copy, so it wraps and aligns to the top as well and differs
    // from the first style in its number format alone.
    CellStyle amount = wrap;
    // The euro sign puts a non-ASCII character into styles.xml, and the second section gives
    // negative amounts their own form.
    amount.num_format = QStringLiteral("#,##0.00 €;[Red]-#,##0.00 €");
    return {book.format(wrap), book.format(amount)};
}

using SheetWriter = std::function<void(Workbook&, Worksheet&, const Styles&, const std::vector<Cells>&)>;

// Two library rows above and one below the written rows, as the report sheets have.
QString write_book(const QString& path, const std::vector<Cells>& rows, const SheetWriter& write_rows) {
    // Everything in this function except write_rows is the same for both variants, so a difference
    // between two files can only come from how the rows were written.
    Workbook book(path, true);
    Worksheet sheet = book.add_worksheet(QStringLiteral("Buchungen"));
    const Styles styles = add_styles(book);
    sheet.write_string(0, 0, QStringLiteral("Kopf"), styles.wrap);
    sheet.write_string(1, 1, QStringLiteral("Spalte"));
    write_rows(book, sheet, styles, rows);
    // Rows count from 0. Rows 0 and 1 are the head, the data starts at row 2, and one row stays
    // empty before the end mark: two data rows fill 2 and 3, row 4 is empty and "Ende" lands in
    // row 5.
    const int below = 2 + int(rows.size()) + 1;
    sheet.write_string(below, 0, QStringLiteral("Ende"));
    // Set after the rows on purpose of coverage: the column widths must still reach the sheet XML
    // when the rows before them were streamed.
    sheet.set_column(0, 6, 12);
    // The book has to be closed before the path goes back, because the caller opens the file and
    // reads its zip entries.
    book.close();
    return path;
}

// The reference side of the comparison. It must write the same cells as with_stream, column by
// column; a cell changed in one of the two has to be changed in the other.
void with_library(Workbook&, Worksheet& sheet, const Styles& styles, const std::vector<Cells>& rows) {
    int r = 2;
    for (const Cells& row : rows) {
        sheet.write_number(r, 0, row.value, styles.amount);
        sheet.write_string(r, 1, row.text, styles.wrap);
        sheet.write_blank(r, 2, styles.wrap);
        sheet.write_number(r, 3, row.value);
        sheet.write_string(r, 4, row.text);
        // Column 5 is left out, so this cell follows a gap. A blank without style leaves no trace
        // in the extent, which ends at column E (index 4) and not at G.
        sheet.write_blank(r, 6, nullptr);
        ++r;
    }
}

// Takes the cells in ascending rows and columns, since the stream refuses to go back. The
// signature matches with_library so that either one fits SheetWriter.
void with_stream(Workbook& book, Worksheet& sheet, const Styles& styles, const std::vector<Cells>& rows) {
    // Opened only after the library has written rows 0 and 1, so the stream has to continue a
    // sheet that already has content.
    RowStream stream(book, sheet);
    int r = 2;
    for (const Cells& row : rows) {
        stream.start_row(r++);
        stream.number(0, row.value, styles.amount);
        stream.text(1, row.text, styles.wrap);
        stream.blank(2, styles.wrap);
        stream.number(3, row.value, nullptr);
        stream.text(4, row.text, nullptr);
        stream.blank(6, nullptr);
    }
    // Ends the streamed part before write_book goes on with the library and writes the closing row
    // below.
    stream.finish();
}

// The length counts UTF-16 units, which matters for the texts around the cell limit.
QString long_text(int length, QChar fill) { return QString(length, fill); }

}  // namespace

class ExcelRowStreamTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again for each data row, so library.xlsx and
    // streamed.xlsx can be reused as names without meeting files of an earlier row.
    void init() { folder_ = std::make_unique<test_support::DataFolder>(); }
    void cleanup() { folder_.reset(); }

    // Text and value of a row are independent edge cases that merely share a run. Each expectation
    // comes from the library itself, so a new row needs no expected XML.
    void writes_what_the_library_writes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("plain") << QStringLiteral("Miete") << -267.28;
        // The sum is 0.30000000000000004 as a double, so a number written with too few digits
        // would show up.
        QTest::newRow("umlauts") << QStringLiteral("Überweisung Jürgen Straße €") << 0.1 + 0.2;
        // The text holds a finished entity, "&amp;", whose ampersand must be escaped once more to
        // come back as typed.
        QTest::newRow("markup") << QStringLiteral("a<b & c>d \"q\" 'x' &amp;") << 1e20;
        QTest::newRow("leading space") << QStringLiteral(" vorne") << 1.5e-7;
        QTest::newRow("trailing space") << QStringLiteral("hinten ") << -0.0;
        // The value has more digits than a double can hold; the nearest double is
        // 123456789012345680.
        QTest::newRow("tab and newline") << QStringLiteral("\tZeile 1\nZeile 2\n") << 123456789012345678.0;
        QTest::newRow("only spaces") << QStringLiteral("   ") << 0.0;
        // The literal is split because a \x escape takes in as many hex digits as follow: "\x01b"
        // in one piece would be a single character, not a control character and a b.
        QTest::newRow("control characters") << QStringLiteral(
                                                   "a\x01"
                                                   "b\x1f"
                                                   "c\rd\x0b"
                                                   "e\x0c")
                                            << -90.04000000000001;
        QTest::newRow("control at the ends") << QStringLiteral("\rmitte\x0b") << 1.0;
        // Workbook files write control characters as _xHHHH_, so text that already looks like this
        // must stay distinguishable from a real escape.
        QTest::newRow("escape lookalike") << QStringLiteral("_x0041_ und _x000D_") << 42.0;
        // The length is given because without it fromUtf16 would stop at the NUL and keep only
        // "vor".
        QTest::newRow("NUL inside") << QString::fromUtf16(u"vor\0nach", 8) << 7.0;
        QTest::newRow("NUL first") << QString::fromUtf16(u"\0nach", 5) << 8.0;
        QTest::newRow("no-break space first") << QStringLiteral("\u00a0Rand\u00a0") << 9.0;
        QTest::newRow("surrogate pair") << QStringLiteral("Kaffee \u2615 \U0001F600")
                                        << std::numeric_limits<double>::max();
        // Half a pair is not valid UTF-16 and has no UTF-8 form. The value is the smallest
        // positive double.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("x") << 5e-324;
        QTest::newRow("lone low surrogate")
            << QStringLiteral("x") + QChar(0xDE00) << std::numeric_limits<double>::min();
        QTest::newRow("formula lookalike") << QStringLiteral("=SUMME(A1:A3)") << 1e15;
        QTest::newRow("empty") << QString() << 1e16;
        // A cell holds at most 32767 characters, so 40000 go beyond the limit. Infinity has no
        // plain number form in the sheet either.
        QTest::newRow("too long") << long_text(40000, u'x') << inf;
        // After 32766 letters the first half of the pair is unit 32767 and the second half unit
        // 32768, so a cut at the limit falls between the two.
        QTest::newRow("too long, pair at the cut") << long_text(32766, u'y') + QStringLiteral("\U0001F600z") << -inf;
        QTest::newRow("not a number") << QStringLiteral("nan") << std::nan("");
    }

    void writes_what_the_library_writes() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The ordinary second row shows that the edge case before it does not disturb what
        // follows.
        const std::vector<Cells> rows = {{text, value}, {QStringLiteral("zweite Zeile"), -1.25}};
        const QString library = write_book(folder_->temp_path(QStringLiteral("library.xlsx")), rows, with_library);
        const QString streamed = write_book(folder_->temp_path(QStringLiteral("streamed.xlsx")), rows, with_stream);
        // Cells refer to styles by number, so equal sheets prove equal looks only if styles.xml is
        // equal too.
        for (const QString& entry : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/styles.xml")}) {
            const QByteArray expected = export_test::zip_entry(library, entry);
            // Without this check two empty results would count as a match.
            QVERIFY(!expected.isEmpty());
            QCOMPARE(export_test::zip_entry(streamed, entry), expected);
        }
    }

    void many_rows_flush_in_pieces() {
        std::vector<Cells> rows;
        // The angle brackets make each text need escaping, and the values run from -900 to about
        // 1319.63, so both signs occur.
        for (int i = 0; i < 6000; ++i) rows.push_back({QStringLiteral("Buchung %1 <Ref>").arg(i), i * 0.37 - 900});
        const QString library = write_book(folder_->temp_path(QStringLiteral("library.xlsx")), rows, with_library);
        const QString streamed = write_book(folder_->temp_path(QStringLiteral("streamed.xlsx")), rows, with_stream);
        const QByteArray expected = export_test::zip_entry(library, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The end mark sits in row 2 + 6000 + 1 = 6003 counted from 0, which is sheet row 6004.
        // This also makes sure the reference covers all rows before it is compared.
        QVERIFY(expected.contains("<dimension ref=\"A1:E6004\"/>"));
        QCOMPARE(export_test::zip_entry(streamed, QStringLiteral("xl/worksheets/sheet1.xml")), expected);
    }

    // Each sheet's rows land in their own sheet, whichever sheet streams first.
    void several_streamed_sheets() {
        // The sheets differ in row count and texts, so rows that ended up in the wrong sheet would
        // be noticed.
        const std::vector<Cells> first = {{QStringLiteral("erste"), 1.0}, {QStringLiteral("Mappe"), 2.0}};
        const std::vector<Cells> second = {{QStringLiteral("zweite <Mappe>"), -3.5}};
        auto write = [&](const QString& name, const SheetWriter& write_rows) {
            const QString path = folder_->temp_path(name);
            Workbook book(path, true);
            Worksheet one = book.add_worksheet(QStringLiteral("Eins"));
            Worksheet two = book.add_worksheet(QStringLiteral("Zwei"));
            const Styles styles = add_styles(book);
            // The second sheet is filled first, against the order in which the sheets were added.
            write_rows(book, two, styles, second);
            write_rows(book, one, styles, first);
            book.close();
            return path;
        };
        const QString library = write(QStringLiteral("library.xlsx"), with_library);
        const QString streamed = write(QStringLiteral("streamed.xlsx"), with_stream);
        for (const QString& entry :
             {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}) {
            const QByteArray expected = export_test::zip_entry(library, entry);
            QVERIFY(expected.contains("<v>"));
            QCOMPARE(export_test::zip_entry(streamed, entry), expected);
        }
    }

    void refuses_rows_and_cells_out_of_order() {
        Workbook book(folder_->temp_path(QStringLiteral("order.xlsx")), true);
        Worksheet sheet = book.add_worksheet(QStringLiteral("Buchungen"));
        // Makes row 3 the last one the library has written, which the stream has to respect
        // although it did not write it.
        sheet.write_string(3, 0, QStringLiteral("Kopf"));
        RowStream stream(book, sheet);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stream.start_row(3));  // the library's row
        // Leaving out row 4 is allowed; rows need to ascend but not to be adjacent.
        stream.start_row(5);
        stream.number(2, 1.0, nullptr);
        // The same column twice is refused, so columns within a row must strictly ascend.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stream.number(2, 2.0, nullptr));
        // Row 4 is still empty but lies above the row already begun.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stream.start_row(4));
        // Rows count from 0, so 1048575 is the last valid index.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stream.start_row(1048576));  // past the last row
        // The refused calls have left the stream usable: it can still be finished, and the library
        // can write afterwards.
        stream.finish();
        // The library goes on below the streamed rows only.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sheet.write_string(5, 3, QStringLiteral("zu spät")));
        sheet.write_string(6, 0, QStringLiteral("danach"));
    }

private:
    // Held by pointer so that init and cleanup can replace it around each run.
    std::unique_ptr<test_support::DataFolder> folder_;
};

QTEST_MAIN(ExcelRowStreamTest)
#include "test_excel_row_stream.moc"
