// Inputs found by fuzzing the readers, each fed through the public entry
// points: they must end in a usable table, a German message or the defaults,
// never in a crash, undefined behaviour or memory out of proportion to the file.
#include "app/import_service.h"
#include "app/ui/main_window/transactions_columns.h"
#include "support/process_info.h"
#include "support/hand_workbook.h"
#include "support/test_support.h"
#include "support/friendly_errors.h"

#include <QtTest>

using namespace import_service;

namespace {

const QString EXCEL_MESSAGE =
    QStringLiteral("Die Excel-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Dateiformat und Spaltenstruktur.");

using hand_workbook::inline_cell;

// A workbook with one sheet "Buchungen" holding the given sheetData rows.
void write_workbook(const QString& path, const QByteArray& rows) {
    QVERIFY(hand_workbook::write_zip(path, hand_workbook::one_sheet_parts(hand_workbook::sheet_of_rows(rows))));
}

// Header Buchungstag | Betrag | Verwendungszweck, then `rows` bookings in A..C.
QByteArray booking_rows(int rows) {
    QByteArray xml;
    for (int r = 2; r < rows + 2; ++r) {
        const QString n = QString::number(r);
        xml += "<row r=\"" + n.toLatin1() + "\">" + inline_cell(QStringLiteral("A") + n, QStringLiteral("17.03.2026")) +
               "<c r=\"B" + n.toLatin1() + "\"><v>-8.4</v></c>" +
               inline_cell(QStringLiteral("C") + n, QStringLiteral("Brötchen")) + "</row>";
    }
    return xml;
}

QByteArray header_cells() {
    return inline_cell(QStringLiteral("A1"), QStringLiteral("Buchungstag")) +
           inline_cell(QStringLiteral("B1"), QStringLiteral("Betrag")) +
           inline_cell(QStringLiteral("C1"), QStringLiteral("Verwendungszweck"));
}

using import_errors::friendly_message;

}  // namespace

class TestFuzzFindings : public QObject {
    Q_OBJECT
private slots:
    void wide_delimited_file_stays_small();
    void formatted_empty_cells_do_not_widen_the_workbook_table();
    void workbook_table_beyond_the_cell_limit_fails();
    void stored_column_widths_beyond_int_are_ignored_data();
    void stored_column_widths_beyond_int_are_ignored();

private:
    test_support::DataFolder folder_{false};
};

// Thousands of columns, each cell once: memory must follow the file's size.
void TestFuzzFindings::wide_delimited_file_stays_small() {
    constexpr int extra_columns = 4000;
    QStringList header{QStringLiteral("Betrag"), QStringLiteral("Buchungstag"), QStringLiteral("Buchungstext")};
    QStringList row{QStringLiteral("-8,40"), QStringLiteral("17.03.2026"), QStringLiteral("Kartenzahlung")};
    for (int i = 0; i < extra_columns; ++i) {
        header << QStringLiteral("Spalte %1").arg(i);
        row << QStringLiteral("x");
    }
    const QString path = folder_.temp_path(QStringLiteral("wide.csv"));
    test_support::write_file(path, (header.join(u';') + u'\n' + row.join(u';') + u'\n').toUtf8());

    const qint64 before = test_support::peak_rss_mib();
    if (before < 0) QSKIP("this system does not report the peak memory of a process");
    const ImportTable table = read_import_table(path, ImportOptions{});
    const qint64 grown = test_support::peak_rss_mib() - before;

    QCOMPARE(table.row_count(), 1);
    QCOMPARE(int(table.columns.size()), 3 + extra_columns + 11);
    QCOMPARE(table.cell(0, QStringLiteral("amount")), QStringLiteral("-8,40"));
    QCOMPARE(table.cell(0, QStringLiteral("value_date")), QStringLiteral("17.03.2026"));
    QCOMPARE(table.cell(0, QStringLiteral("Spalte 3999")), QStringLiteral("x"));
    // A 30 KB file; before the fix it took about 1 GB.
    QVERIFY2(grown < 256, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown)));
}

// A style on an empty cell (Excel writes these when a whole row is formatted)
// reaches column XFD; it must not make 16,384 columns of every row.
void TestFuzzFindings::formatted_empty_cells_do_not_widen_the_workbook_table() {
    const QString path = folder_.temp_path(QStringLiteral("formatted.xlsx"));
    write_workbook(path, "<row r=\"1\">" + header_cells() + "<c r=\"XFD1\" s=\"0\"/></row>" + booking_rows(200) +
                             "<row r=\"300\"><c r=\"XFD300\" s=\"0\"/></row>");
    const ImportTable table = read_import_table(path, ImportOptions{});
    QCOMPARE(table.row_count(), 200);
    QCOMPARE(int(table.columns.size()), 14);
    QCOMPARE(table.columns.mid(0, 3),
             (QStringList{QStringLiteral("booking_date"), QStringLiteral("amount"), QStringLiteral("purpose")}));
    QCOMPARE(table.cell(199, QStringLiteral("purpose")), QStringLiteral("Brötchen"));
    QCOMPARE(table.cell(199, QStringLiteral("amount")), QStringLiteral("-8.4"));
}

// Text far right in the header and many rows: padding every row to the header
// would exceed the cell limit, so the reading fails with the workbook message.
void TestFuzzFindings::workbook_table_beyond_the_cell_limit_fails() {
    const QString path = folder_.temp_path(QStringLiteral("far_right.xlsx"));
    write_workbook(path, "<row r=\"1\">" + header_cells() +
                             inline_cell(QStringLiteral("XFD1"), QStringLiteral("Rand")) + "</row>" +
                             booking_rows(200));
    QCOMPARE(friendly_message([&] { read_import_table(path, ImportOptions{}); }), EXCEL_MESSAGE);
}

void TestFuzzFindings::stored_column_widths_beyond_int_are_ignored_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("width");
    QTest::newRow("far beyond int") << QStringLiteral("1.5e300") << false << 0;
    QTest::newRow("far below int") << QStringLiteral("-1e10") << false << 0;
    QTest::newRow("one past int") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("largest int") << QStringLiteral("2147483647") << true << 2147483647;
    QTest::newRow("fraction") << QStringLiteral("120.7") << true << 120;
}

void TestFuzzFindings::stored_column_widths_beyond_int_are_ignored() {
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    QFETCH(int, width);
    const QString json = QStringLiteral("{\"id\": %1, \"purpose\": 320}").arg(stored);
    const std::map<QString, int> widths = transactions_columns::parse_widths(QVariant(json));
    QCOMPARE(widths.at(QStringLiteral("purpose")), 320);
    QCOMPARE(widths.count(QStringLiteral("id")) == 1, kept);
    if (kept) QCOMPARE(widths.at(QStringLiteral("id")), width);
}

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "test_fuzz_findings.moc"
