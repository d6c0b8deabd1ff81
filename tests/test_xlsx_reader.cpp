// Reading workbooks: sheets through relationships, cell kinds, styles and limits.
#include "app/c_numeric_locale.h"
#include "app/import_service.h"
#include "support/hand_workbook.h"
#include "support/test_support.h"

#include <QtTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

#include <xlsxwriter.h>

using namespace import_service;

namespace {

// A small RAII helper around libxlsxwriter for the workbooks these tests need.
class Book {
public:
    // The workbook is created here, but its file is only complete after workbook_close. With
    // constant_memory on, libxlsxwriter flushes each row as the next one starts, so such a book
    // must be filled row by row from the top.
    explicit Book(const QString& path, bool constant_memory = false) {
        path_ = QFile::encodeName(path);
        lxw_workbook_options options{};
        options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
        book_ = workbook_new_opt(path_.constData(), &options);
    }
    // Covers a test that leaves the block early, before close() ran. The result is ignored here; a
    // test that depends on the file calls close(), which checks it.
    ~Book() {
        if (book_) workbook_close(book_);
    }
    lxw_worksheet* sheet(const char* name) { return workbook_add_worksheet(book_, name); }
    lxw_format* format(const char* num_format) {
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, num_format);
        return f;
    }
    lxw_format* format_index(int index) {
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format_index(f, uint8_t(index));
        return f;
    }
    // Tests call this before reading the file, because workbook_close is what writes it. The call
    // also frees the workbook and its sheets and formats, so the pointer is cleared to keep the
    // destructor from closing it a second time.
    void close() {
        QCOMPARE(workbook_close(book_), LXW_NO_ERROR);
        book_ = nullptr;
    }

private:
    // libxlsxwriter prints numbers with the C library: the C way under any locale.
    c_numeric_locale::Scope c_numbers_;
    QByteArray path_;
    // Owned by this class; null after a successful close(). Worksheets and formats handed out by
    // the helpers belong to the workbook and must not be used after that.
    lxw_workbook* book_ = nullptr;
};

// Fills row 0 from column A on, so bookings written by the tests start at row 1. The library takes
// zero-based indexes.
void header(lxw_worksheet* ws, const QStringList& names) {
    for (int c = 0; c < names.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), names[c].toUtf8().constData(), nullptr);
}

// Flattens a row so that a single QCOMPARE shows all its cells. The kind is lost: empty and error
// cells both come out as "", so tests that care compare the kind separately.
QStringList texts(const std::vector<XlsxCell>& row) {
    QStringList out;
    for (const auto& cell : row) out.append(cell.text);
    return out;
}

// QVERIFY returns from the enclosing function without a value, so this check needs a void function
// of its own.
void write_zip(const QString& path, const hand_workbook::Parts& parts) {
    QVERIFY(hand_workbook::write_zip(path, parts));
}

// A hand-made workbook: the package and workbook relationships point at
// unusual places, and the sheet holds error, inline and shared cells.
QList<std::pair<QString, QByteArray>> hand_made_parts(const QByteArray& workbook_pr) {
    const QByteArray rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Targets are resolved as in any Open Packaging file: "/book/main.xml" from the package root,
    // the others from the folder of the workbook part. So "../sheets/zwei.xml" seen from book/ is
    // sheets/zwei.xml, while "sheets/eins.xml" is book/sheets/eins.xml. The relationships list b
    // before a, so sheets have to be matched by id and not by position. The sheet leaves out rows
    // 1 and 3 and cell B2, and cellStyleXfs holds an extra xf that cell style numbers must not
    // count.
    return {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"r1\" Type=\"" + rel_ns +
                            "/officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
        {"book/main.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
         "2006/main\" xmlns:r=\"" +
             rel_ns + "\">" + workbook_pr +
             "<sheets><sheet name=\"Erstes\" sheetId=\"1\" r:id=\"a\"/>"
             "<sheet name=\"Buchungen\" sheetId=\"2\" r:id=\"b\"/></sheets></workbook>"},
        {"book/_rels/main.xml.rels",
         "<?xml version=\"1.0\"?><Relationships>"
         "<Relationship Id=\"b\" Type=\"" +
             rel_ns +
             "/worksheet\" Target=\"../sheets/zwei.xml\"/>"
             "<Relationship Id=\"a\" Type=\"" +
             rel_ns +
             "/worksheet\" Target=\"sheets/eins.xml\"/>"
             "<Relationship Id=\"s\" Type=\"" +
             rel_ns +
             "/sharedStrings\" Target=\"strings.xml\"/>"
             "<Relationship Id=\"t\" Type=\"" +
             rel_ns + "/styles\" Target=\"look.xml\"/></Relationships>"},
        {"book/sheets/eins.xml", "<?xml version=\"1.0\"?><worksheet><sheetData/></worksheet>"},
        {"sheets/zwei.xml",
         "<?xml version=\"1.0\"?><worksheet><sheetData>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"inlineStr\"><is><r><t>in</t></r><r><t "
         "xml:space=\"preserve\">line </t></r></is></c></row>"
         "<row r=\"4\"><c r=\"A4\" t=\"e\"><v>#DIV/0!</v></c><c r=\"B4\" s=\"1\"><v>46098.5</v></c>"
         "<c r=\"C4\" s=\"2\"><v>0.75</v></c><c r=\"D4\" t=\"s\"><v>1</v></c><c r=\"E4\" t=\"b\"><v>1</v></c>"
         "<c r=\"F4\" t=\"d\"><v>2026-03-17T08:30:00</v></c><c r=\"G4\" s=\"3\"><v>1234.5</v></c></row>"
         "</sheetData></worksheet>"},
        {"book/strings.xml",
         "<?xml version=\"1.0\"?><sst><si><r><t>Ma</t></r><r><t>rkt</t></r><rPh><t>ignored</t></rPh></si>"
         "<si><t>Zeile_x000D_Umbruch</t></si></sst>"},
        {"book/look.xml",
         "<?xml version=\"1.0\"?><styleSheet><numFmts><numFmt numFmtId=\"170\" formatCode=\"hh:mm\"/>"
         "<numFmt numFmtId=\"171\" formatCode=\"#,##0.00 [$&#8364;-407]\"/></numFmts>"
         "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/></cellXfs>"
         "</styleSheet>"},
    };
}

}  // namespace

// Most tests write a workbook into a temporary folder and read it back, either as raw cells
// through XlsxWorkbook or as a mapped table through read_import_table. QtTest runs each slot
// ending in _data first and then the slot of the same name once per row.
class TestXlsxReader : public QObject {
    Q_OBJECT
private slots:
    void spreadsheet_program_fixture();
    void fixture_as_import_table();
    void sheet_choice_data();
    void sheet_choice();
    void cell_kinds();
    void inline_strings();
    void number_texts_data();
    void number_texts();
    void relationships_rich_text_and_styles();
    void date1904();
    void template_rows_reduce_to_filled_ones();
    void limits_data();
    void limits();
    void reused_shared_string_counts_each_time_data();
    void reused_shared_string_counts_each_time();
    void only_regular_files();
};

void TestXlsxReader::spreadsheet_program_fixture() {
    XlsxWorkbook book(test_support::fixture_path("manual_template.xlsx"));
    QCOMPARE(book.sheet_names(), QStringList({"Buchungen", "Hinweise"}));
    const XlsxSheet sheet = book.read_sheet(0);
    QCOMPARE(sheet.name, QStringLiteral("Buchungen"));
    QCOMPARE(texts(sheet.rows[0]).first(), QStringLiteral("Buchungstag"));
    const auto& row = sheet.rows[1];
    QCOMPARE(row[0].kind, XlsxCell::Kind::Date);
    // Date cells carry the time even at midnight, so date texts have one fixed shape whatever
    // display format the cell uses.
    QCOMPARE(row[0].text, QStringLiteral("2026-03-17 00:00:00"));
    QCOMPARE(row[2].text, QStringLiteral("Bäckerei Muster"));
    QCOMPARE(row[5].kind, XlsxCell::Kind::Number);
    QCOMPARE(row[5].text, QStringLiteral("-8.4"));
    QCOMPARE(sheet.rows[2][1].kind, XlsxCell::Kind::Empty);     // styled but empty
    QCOMPARE(sheet.rows[2][5].text, QStringLiteral("-62.15"));  // formula: the stored result
    QCOMPARE(sheet.rows[3][5].text, QStringLiteral("150"));
    QCOMPARE(sheet.rows[3][10].text, QString());  // "N/A" counts as missing
}

void TestXlsxReader::fixture_as_import_table() {
    const ImportTable table = read_xlsx_import_table(test_support::fixture_path("manual_template.xlsx"));
    QCOMPARE(table.row_count(), 3);
    // This and the next comparison together fix the complete column list: eleven names in this
    // order, then exactly three more.
    QCOMPARE(table.columns.mid(0, 11),
             QStringList({"booking_date", "value_date", "party_name", "booking_text", "purpose", "amount", "currency",
                          "account_name", "category_name", "note", "receipt_number"}));
    QCOMPARE(table.columns.mid(11), QStringList({"party_iban", "party_bic", "balance_after"}));
    QCOMPARE(table.cell(1, "value_date"), QStringLiteral("2026-03-18 00:00:00"));  // filled from the booking date
    const TransactionRecord r = build_transaction_record(table.row_map(0), ImportOptions{});
    QCOMPARE(r.booking_date.value_or(""), QStringLiteral("2026-03-17"));
    QCOMPARE(r.amount, -8.4);
    // The date format describes how dates typed as text are written. A real date cell arrives as
    // ISO text, so choosing dd.mm.yyyy must still give the same day as the default options.
    ImportOptions german;
    german.date_format = "dd.mm.yyyy";
    QCOMPARE(build_transaction_record(table.row_map(0), german).booking_date.value_or(""),
             QStringLiteral("2026-03-17"));
}

void TestXlsxReader::sheet_choice_data() {
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QString>("chosen");
    // The preferred sheet stands second here, so taking the first sheet would fail this row. In
    // the last row only the case differs, and the choice falls back to the first sheet.
    QTest::newRow("Buchungen wins") << QStringList{"Notizen", "Buchungen", "Listen"} << "Buchungen";
    QTest::newRow("first sheet otherwise") << QStringList{"Daten", "Mehr"} << "Daten";
    QTest::newRow("name must match exactly") << QStringList{"Tabelle1", "buchungen"} << "Tabelle1";
}

void TestXlsxReader::sheet_choice() {
    QFETCH(QStringList, sheets);
    QFETCH(QString, chosen);
    test_support::DataFolder folder;
    const QString path = folder.temp_path("wahl.xlsx");
    {
        // The inner block ends the helper and its number locale before the import starts, so the
        // file is complete and the reader runs under the normal locale of the process.
        Book book(path);
        for (const QString& name : sheets) {
            lxw_worksheet* ws = book.sheet(name.toUtf8().constData());
            header(ws, {"Buchungstag", "Betrag", "Verwendungszweck"});
            worksheet_write_string(ws, 1, 0, "01.03.2026", nullptr);
            worksheet_write_number(ws, 1, 1, -1, nullptr);
            // Each sheet stores its own name as the purpose, so the one imported booking tells
            // which sheet was read.
            worksheet_write_string(ws, 1, 2, name.toUtf8().constData(), nullptr);
        }
        book.close();
    }
    const ImportTable table = read_import_table(path, ImportOptions{});
    QCOMPARE(table.row_count(), 1);
    QCOMPARE(table.cell(0, "purpose"), chosen);
    QCOMPARE(table.cell(0, "amount"), QStringLiteral("-1"));
}

void TestXlsxReader::cell_kinds() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path("arten.xlsx");
    {
        Book book(path);
        lxw_worksheet* ws = book.sheet("Buchungen");
        lxw_format* german_date = book.format("DD.MM.YYYY");
        // A built-in format is stored as a number only, with no format text in the file, so the
        // reader has to know that 14 means a date.
        lxw_format* builtin_date = book.format_index(14);
        // The bracketed currency part must not make this look like a date format; the cell is
        // expected to stay a number.
        lxw_format* euro = book.format("#,##0.00 [$€-407]");
        lxw_format* time_only = book.format("hh:mm:ss");
        lxw_datetime when{2026, 3, 17, 10, 15, 30.0};
        worksheet_write_datetime(ws, 0, 0, &when, german_date);
        // Day 46098 of the 1900 date system is 2026-03-17.
        worksheet_write_number(ws, 0, 1, 46098, builtin_date);
        worksheet_write_number(ws, 0, 2, -1234.5, euro);
        // A fraction of a day without a day part: 0.4375 * 24 = 10.5 hours, expected as "10:30:00"
        // with no date in front.
        worksheet_write_number(ws, 0, 3, 0.4375, time_only);
        // The last argument is the result stored beside the formula. The expected "3" comes from
        // there, so nothing has to be calculated on reading.
        worksheet_write_formula_num(ws, 0, 4, "=1+2", nullptr, 3);
        worksheet_write_formula_str(ws, 0, 5, "=\"a\"&\"b\"", nullptr, "ab");
        worksheet_write_boolean(ws, 0, 6, 1, nullptr);
        // This and the next text are markers for a missing value, so both cells are expected to be
        // empty although they hold strings.
        worksheet_write_string(ws, 0, 7, "#N/A", nullptr);
        worksheet_write_string(ws, 0, 8, "NaN", nullptr);
        worksheet_write_string(ws, 0, 9, " NA ", nullptr);  // not exactly a marker
        lxw_rich_string_tuple part1{nullptr, const_cast<char*>("Reich")};
        lxw_rich_string_tuple part2{german_date, const_cast<char*>("text")};
        // The library finds the end of the fragments by the null entry. On reading, the fragments
        // join to "Reichtext", and the date format on the second one does not turn the text into a
        // date.
        lxw_rich_string_tuple* parts[] = {&part1, &part2, nullptr};
        worksheet_write_rich_string(ws, 0, 10, parts, nullptr);
        worksheet_write_number(ws, 0, 12, 7, nullptr);  // column L stays empty
        book.close();
    }
    XlsxWorkbook book(path);
    const XlsxSheet sheet = book.read_sheet(0);
    // Thirteen entries for twelve written cells: the gap at column L is filled with an empty cell,
    // so that an index in the row equals the column number.
    QCOMPARE(texts(sheet.rows[0]), QStringList({"2026-03-17 10:15:30", "2026-03-17 00:00:00", "-1234.5", "10:30:00",
                                                "3", "ab", "WAHR", "", "", " NA ", "Reichtext", "", "7"}));
    QCOMPARE(sheet.rows[0][7].kind, XlsxCell::Kind::Empty);
    QCOMPARE(sheet.rows[0][11].kind, XlsxCell::Kind::Empty);
    QCOMPARE(sheet.rows[0][2].kind, XlsxCell::Kind::Number);
    QCOMPARE(sheet.rows[0][2].number, -1234.5);
}

void TestXlsxReader::inline_strings() {
    // In constant-memory mode libxlsxwriter writes inline strings.
    test_support::DataFolder folder;
    const QString path = folder.temp_path("inline.xlsx");
    {
        Book book(path, /*constant_memory*/ true);
        lxw_worksheet* ws = book.sheet("Buchungen");
        // The header goes first because earlier rows can no longer be changed in constant-memory
        // mode.
        header(ws, {"Buchungstag", "Betrag", "Name Zahlungsbeteiligter"});
        worksheet_write_string(ws, 1, 0, "2026-03-05", nullptr);
        worksheet_write_number(ws, 1, 1, 12.25, nullptr);
        // Umlauts and the XML special characters have to survive escaping on writing and
        // unescaping on reading.
        worksheet_write_string(ws, 1, 2, "Grüße & <Söhne>", nullptr);
        book.close();
    }
    QVERIFY(test_support::read_file(path).size() > 0);
    const ImportTable table = read_import_table(path, ImportOptions{});
    QCOMPARE(table.cell(0, "party_name"), QStringLiteral("Grüße & <Söhne>"));
    QCOMPARE(table.cell(0, "amount"), QStringLiteral("12.25"));
}

void TestXlsxReader::number_texts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integral negative") << -8.0 << "-8";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero is dropped, so an amount cannot read "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("fraction") << -12.4 << "-12.4";
    // The text has as many digits as are needed to read back the same double, here 17, so no
    // rounding hides the difference from 0.3.
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    // Whole numbers are written out in full, without an exponent; small fractions like the next
    // row do use one.
    QTest::newRow("large integral") << 1e20 << "100000000000000000000";
    QTest::newRow("small") << 1.5e-7 << "1.5e-07";
}

void TestXlsxReader::number_texts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(xlsx_number_text(value), text);
}

void TestXlsxReader::relationships_rich_text_and_styles() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path("hand.xlsm");
    write_zip(path, hand_made_parts(QByteArray()));
    XlsxWorkbook book(path);
    // The names follow the order in the workbook part, not that of the relationships, where "b"
    // comes first.
    QCOMPARE(book.sheet_names(), QStringList({"Erstes", "Buchungen"}));
    QVERIFY(book.read_sheet(0).rows.empty());
    const XlsxSheet sheet = book.read_sheet(1);
    // Rows 2 and 4 of the file land at index 1 and 3, and the missing rows are kept as empty ones,
    // so index plus one is the row number in the sheet.
    QCOMPARE(int(sheet.rows.size()), 4);
    QVERIFY(sheet.rows[0].empty());
    // "Ma" and "rkt" are joined while the phonetic text "ignored" is left out. B2 is missing and
    // becomes an empty cell, and the trailing space of the inline text is kept.
    QCOMPARE(texts(sheet.rows[1]), QStringList({"Markt", "", "inline "}));
    // Style numbers count within cellXfs only: s="1" is format 22, a date with time, so 46098.5
    // becomes noon on 2026-03-17. Counting the cellStyleXfs entry too would pick format 0 and
    // leave a plain number. s="2" is hh:mm, so 0.75 becomes 18:00:00. The escape _x000D_ is
    // decoded to a carriage return.
    QCOMPARE(texts(sheet.rows[3]), QStringList({"", "2026-03-17 12:00:00", "18:00:00", "Zeile\rUmbruch", "WAHR",
                                                "2026-03-17 08:30:00", "1234.5"}));
    // An error cell has no text, so only its kind sets it apart from an empty one.
    QCOMPARE(sheet.rows[3][0].kind, XlsxCell::Kind::Error);
}

void TestXlsxReader::date1904() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path("mac.xlsx");
    write_zip(path, hand_made_parts("<workbookPr date1904=\"1\"/>"));
    XlsxWorkbook book(path);
    // The same 46098.5 as in the test above, counted from 1904 instead of 1900: 1462 days later,
    // which moves 2026-03-17 to 2030-03-18. The time of day stays.
    QCOMPARE(book.read_sheet(1).rows[3][1].text, QStringLiteral("2030-03-18 12:00:00"));
}

void TestXlsxReader::template_rows_reduce_to_filled_ones() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path("vorlage.xlsx");
    {
        Book book(path);
        lxw_worksheet* ws = book.sheet("Buchungen");
        lxw_format* date = book.format("DD.MM.YYYY");
        header(ws, {"Buchungstag", "Valutadatum", "Name Zahlungsbeteiligter", "Buchungstext", "Verwendungszweck",
                    "Betrag", "Waehrung", "Konto", "Kategorie", "Notiz", "Belegnummer"});
        // Rows as a prepared template has them: a formatted but blank date, with currency and
        // account filled in beforehand. These defaults alone must not count as a booking.
        for (int r = 1; r <= 200; ++r) {
            worksheet_write_blank(ws, lxw_row_t(r), 0, date);
            worksheet_write_string(ws, lxw_row_t(r), 6, "EUR", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 7, "Kasse / Bar", nullptr);
        }
        // Two rows at the top and one far below, so unused rows have to be dropped from the middle
        // as well as from the end.
        const lxw_row_t filled[] = {1, 2, 57};
        for (lxw_row_t r : filled) {
            // The remainder keeps the day between 1 and 28. Row 57 gives 57 % 28 + 1 = 2, which is
            // the 2 March expected below.
            lxw_datetime d{2026, 3, int(r % 28) + 1, 0, 0, 0};
            worksheet_write_datetime(ws, r, 0, &d, date);
            worksheet_write_number(ws, r, 5, -double(r), nullptr);
        }
        book.close();
    }
    const ImportTable table = read_import_table(path, ImportOptions{});
    QCOMPARE(table.row_count(), 3);
    QCOMPARE(table.cell(2, "amount"), QStringLiteral("-57"));
    // The value date column was left blank in the sheet, so this date is taken over from the
    // booking date. Index 2 is sheet row 57, the third filled one.
    QCOMPARE(table.cell(2, "value_date"), QStringLiteral("2026-03-02 00:00:00"));
}

void TestXlsxReader::limits_data() {
    QTest::addColumn<qint64>("max_bytes");
    QTest::addColumn<qint64>("max_cells");
    QTest::addColumn<bool>("ok");
    QTest::newRow("defaults") << XlsxLimits{}.max_uncompressed_bytes << XlsxLimits{}.max_cells << true;
    // Only one limit is lowered per row, so each failure can be traced to that limit. The 500
    // cells written below take far more than 2000 bytes of XML.
    QTest::newRow("byte limit") << qint64(2000) << XlsxLimits{}.max_cells << false;
    // The sheet has 100 * 5 = 500 cells, ten times what is allowed here.
    QTest::newRow("cell limit") << XlsxLimits{}.max_uncompressed_bytes << qint64(50) << false;
}

void TestXlsxReader::limits() {
    QFETCH(qint64, max_bytes);
    QFETCH(qint64, max_cells);
    QFETCH(bool, ok);
    test_support::DataFolder folder;
    const QString path = folder.temp_path("gross.xlsx");
    {
        Book book(path);
        lxw_worksheet* ws = book.sheet("Buchungen");
        for (int r = 0; r < 100; ++r) {
            for (int c = 0; c < 5; ++c) worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * c, nullptr);
        }
        book.close();
    }
    XlsxLimits limits;
    limits.max_uncompressed_bytes = max_bytes;
    limits.max_cells = max_cells;
    bool failed = false;
    // Opening and reading are both inside the try, so the test does not depend on which of the two
    // steps notices the limit.
    try {
        XlsxWorkbook book(path, limits);
        QCOMPARE(int(book.read_sheet(0).rows.size()), 100);
    } catch (const XlsxError&) {
        failed = true;
    }
    QCOMPARE(failed, !ok);
}

void TestXlsxReader::reused_shared_string_counts_each_time_data() {
    QTest::addColumn<int>("uses");
    QTest::addColumn<bool>("ok");
    // One string of a million characters: a small file, but each use is a million characters of text.
    QTest::newRow("used 50 times") << 50 << true;
    // With a million characters per use, 50 uses make 50 million and must pass under the default
    // limits, while 2000 uses make two billion and must be refused.
    QTest::newRow("used 2000 times") << 2000 << false;
}

void TestXlsxReader::reused_shared_string_counts_each_time() {
    QFETCH(int, uses);
    QFETCH(bool, ok);
    test_support::DataFolder folder;
    const QString path = folder.temp_path("wiederholt.xlsx");
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    // Every row has one cell pointing at shared string 0. The cell has no reference of its own, so
    // its column follows from its position in the row.
    for (int r = 1; r <= uses; ++r) sheet += "<row r=\"" + QByteArray::number(r) + "\"><c t=\"s\"><v>0</v></c></row>";
    sheet += "</sheetData></worksheet>";
    QList<std::pair<QString, QByteArray>> parts = hand_made_parts(QByteArray());
    // Bound by reference, so the assignments replace the contents inside the list. The other parts
    // stay as they are, and the relationships still lead sheet index 1 to the new XML.
    for (auto& [name, bytes] : parts) {
        if (name == QLatin1String("sheets/zwei.xml")) bytes = sheet;
        if (name == QLatin1String("book/strings.xml")) {
            bytes = "<?xml version=\"1.0\"?><sst><si><t>" + QByteArray(1'000'000, 'x') + "</t></si></sst>";
        }
    }
    write_zip(path, parts);
    // Makes sure that the case tests what it claims: the repeated character compresses so well
    // that the file size gives no hint of the amount of text.
    QVERIFY(QFileInfo(path).size() < 100 * 1024);
    bool failed = false;
    try {
        XlsxWorkbook book(path);
        const XlsxSheet read = book.read_sheet(1);
        QCOMPARE(int(read.rows.size()), uses);
    } catch (const XlsxError&) {
        failed = true;
    }
    QCOMPARE(failed, !ok);
}

void TestXlsxReader::only_regular_files() {
    test_support::DataFolder folder;
    const QString fifo = folder.temp_path("leitung.xlsx");
#if defined(Q_OS_UNIX)
    // Opening a named pipe for reading normally blocks until someone writes to it, and here nobody
    // does. A reader that opened it without looking at the file type first could hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#else
    // QSKIP leaves the test here, so the directory and /dev/zero are not tried on other systems
    // either.
    QSKIP("named pipes as files exist on Unix only");
#endif
    const QString dir = folder.temp_path("ordner.xlsx");
    QVERIFY(QDir().mkpath(dir));
    // Three kinds of path that exist but are no regular file. /dev/zero delivers bytes without
    // end, so reading it to the end would not finish.
    for (const QString& path : {fifo, dir, QStringLiteral("/dev/zero")}) {
        bool failed = false;
        try {
            // The refusal has to come from the constructor, as no sheet is read afterwards.
            XlsxWorkbook book(path);
        } catch (const XlsxError&) {
            failed = true;
        }
        QVERIFY2(failed, qPrintable(path));
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
