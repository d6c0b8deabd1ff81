// Reading camt.053 and camt.052 statements, alone and several in one ZIP.
#include "standard_statement_support.h"

#include "app/import_service/camt_reader.h"
#include "app/import_service/import_table.h"

#include <QtTest>

#include <zip.h>

using namespace import_service;
using namespace standard_statement_support;

namespace {

// A minimal camt.053 around the given entries.
QByteArray camt(const QByteArray& entries, const QByteArray& version = "001.02",
                const QByteArray& iban = "DE89370400440532013000") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053." +
           version +
           "\">\n"
           "<BkToCstmrStmt><GrpHdr><MsgId>1</MsgId></GrpHdr><Stmt><Id>1</Id>\n"
           "<Acct><Id><IBAN>" +
           iban + "</IBAN></Id></Acct>\n" + entries + "</Stmt></BkToCstmrStmt></Document>\n";
}

// Stays on one line, closed by a line break, because error messages quote columns as well. The
// booking date is fixed, and the inner part comes after it, so it can add a value date, details or
// a text.
QByteArray entry(const QByteArray& amount, const QByteArray& indicator, const QByteArray& inner = QByteArray()) {
    return "<Ntry><Amt Ccy=\"EUR\">" + amount + "</Amt><CdtDbtInd>" + indicator +
           "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-02</Dt></BookgDt>" + inner + "</Ntry>\n";
}

// A debit of 10.00, which the reader turns into -10.00. Tests that need a sound entry next to a
// broken one start from it.
const QByteArray GOOD_ENTRY = entry("10.00", "DBIT");

}  // namespace

// Most tests write bytes to a file, read it through read_standard_statement and look either at the
// resulting table or at the text of the refusal. Nothing is imported or stored here; records_of is
// the furthest step towards an import.
class TestCamtReader : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void batch_split_only_when_it_adds_up();
    void batch_whose_sum_overflows_stays_one_booking();
    void amounts_read_back_exactly_data();
    void amounts_read_back_exactly();
    void every_version_and_the_report_form_data();
    void every_version_and_the_report_form();
    void zip_of_several_statements_is_one_import();
    void bad_input_data();
    void bad_input();
    void entities_and_dtd_are_refused_data();
    void entities_and_dtd_are_refused();
    void zip_bomb_is_bounded();
    void file_kinds_data();
    void file_kinds();
};

// The pending column counts entries the reader left out because they are not booked yet. They
// appear nowhere in the rows.
void TestCamtReader::fixtures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("own_iban");
    // booking date | value date | amount | party | IBAN | BIC | purpose | booking text, per row
    QTest::addColumn<QList<QStringList>>("rows");
    // Rows two and three come from one collective debit: their parts of 100.50 and 50.25 became
    // bookings of their own, with the date and the booking text of the entry on both. The last row
    // shows the bank's transaction code, joined by slashes, in the place of a booking text.
    QTest::newRow("batched entry")
        << "camt053_batch.xml"
        << "camt.053" << 0 << "DE89370400440532013000"
        << QList<QStringList>{
               {"2026-03-02", "2026-03-02", "1500.00", "Arbeitgeber GmbH", "DE02120300000000202051", "BYLADEM1001",
                "Lohn März 2026", "Gutschrift Überweisung"},
               {"2026-03-02", "2026-03-02", "-100.50", "Stadtwerke Musterstadt", "DE12500105170648489890",
                "INGDDEFFXXX", "Abschlag Strom März", "SEPA-Lastschrift Sammler"},
               {"2026-03-02", "2026-03-02", "-50.25", "Telekom Deutschland GmbH", "DE02500105170137075030", "",
                "Rechnung 2026-03", "SEPA-Lastschrift Sammler"},
               {"2026-03-02", "2026-03-03", "-1234.56", "Müller & Söhne", "DE75512108001245126199", "",
                "Rechnung 17/2026", "PMNT/ICDT/ESCT"},
           };
    // The returned debit is booked on 2026-04-07 but keeps the value date of the original, so both
    // dates have to be read separately. In the third row an account number that is no IBAN fills
    // the IBAN column, and a creditor reference serves as the purpose.
    QTest::newRow("reversal, version 8") << "camt053_reversal.xml"
                                         << "camt.053" << 0 << "DE89370400440532013000"
                                         << QList<QStringList>{
                                                {"2026-04-01", "2026-04-01", "-49.99", "Fitnessstudio Aktiv",
                                                 "DE44500105175407324931", "INGDDEFFXXX", "Mitgliedsbeitrag April",
                                                 "Lastschrift"},
                                                {"2026-04-07", "2026-04-01", "49.99", "Fitnessstudio Aktiv",
                                                 "DE44500105175407324931", "", "Mitgliedsbeitrag April",
                                                 "Rücklastschrift"},
                                                {"2026-04-07", "2026-04-07", "-20.00", "Tierheim Musterstadt e.V.",
                                                 "0123456789", "", "RF18539007547034", "PMNT/ICDT/ESCT"},
                                            };
    // One booked entry and two pending ones: a single row remains, and the two are reported as a
    // number.
    QTest::newRow("intraday report with pending entries")
        << "camt052_pending.xml"
        << "camt.052" << 2 << "DE27100777770209299700"
        << QList<QStringList>{
               {"2026-05-12", "2026-05-12", "-3.80", "Bäckerei Sonnenschein", "", "", "Kartenzahlung 12.05. 07:41",
                "Kartenzahlung"},
           };
}

void TestCamtReader::fixtures() {
    QFETCH(QString, fixture);
    QFETCH(QString, format);
    QFETCH(int, pending);
    QFETCH(QString, own_iban);
    QFETCH(QList<QStringList>, rows);
    const StandardStatement statement = read_standard_statement(statement_fixture(fixture));
    QCOMPARE(statement.format_name, format);
    QCOMPARE(statement.pending_skipped, pending);
    QCOMPARE(statement.own_iban, own_iban);
    const ImportTable& table = statement.table;
    // The required columns come first and the optional ones follow in a fixed order, so the table
    // has the same layout whatever the statement contained.
    QCOMPARE(table.columns.mid(0, BANK_REQUIRED_COLUMNS.size()), BANK_REQUIRED_COLUMNS);
    QCOMPARE(table.columns.mid(BANK_REQUIRED_COLUMNS.size()), OPTIONAL_IMPORT_COLUMNS);
    // Checked ahead of the loop, which indexes the expected rows by the table's row number.
    QCOMPARE(table.row_count(), int(rows.size()));
    const QStringList columns = {"booking_date", "value_date", "amount",  "party_name",
                                 "party_iban",   "party_bic",  "purpose", "booking_text"};
    for (int r = 0; r < table.row_count(); ++r) {
        // A cell is present for each column even when the statement says nothing about it; such
        // cells are empty, not missing.
        QCOMPARE(table.rows[size_t(r)].size(), table.columns.size());
        QStringList got;
        for (const QString& column : columns) got.append(table.cell(r, column));
        QCOMPARE(got, rows[r]);
        QCOMPARE(table.cell(r, "currency"), QStringLiteral("EUR"));
        // No balance is filled in per row for these statements.
        QCOMPARE(table.cell(r, "balance_after"), QString());
    }
    // Every row becomes a record with the import's default options.
    const auto records = records_of(table);
    QCOMPARE(int(records.size()), table.row_count());
    QCOMPARE(records.front().booking_date, std::optional<QString>(rows[0][0]));
}

// An entry may be split into its details only if their amounts add up to the entry's own;
// otherwise the split would change the account's total.
void TestCamtReader::batch_split_only_when_it_adds_up() {
    test_support::DataFolder folder(false);
    // An empty amount leaves out the whole Amt element. The name is used for the party and for the
    // remittance text alike, so the purpose shows whose texts went into a row.
    auto tx = [](const QByteArray& amount, const QByteArray& name) {
        return "<TxDtls>" + (amount.isEmpty() ? QByteArray() : "<Amt Ccy=\"EUR\">" + amount + "</Amt>") +
               "<RltdPties><Cdtr><Nm>" + name + "</Nm></Cdtr></RltdPties><RmtInf><Ustrd>" + name +
               "</Ustrd></RmtInf></TxDtls>";
    };
    struct Case {
        QByteArray details;
        QStringList amounts;
        QStringList parties;
    };
    // 4.00 + 6.00 = 10.00 gives two rows, each with the sign of the debit. 4.00 + 5.00 = 9.00 and
    // details without amounts both leave one row of -10.00, without a party, since the details
    // name two different ones.
    const QList<Case> cases = {
        {tx("4.00", "A") + tx("6.00", "B"), {"-4.00", "-6.00"}, {"A", "B"}},
        // Amounts that do not add up to the entry's are not the entry's parts.
        {tx("4.00", "A") + tx("5.00", "B"), {"-10.00"}, {""}},
        {tx("", "A") + tx("", "B"), {"-10.00"}, {""}},
    };
    for (const Case& c : cases) {
        const QString path = folder.temp_path(QStringLiteral("batch.xml"));
        test_support::write_file(path, camt(entry("10.00", "DBIT", "<NtryDtls>" + c.details + "</NtryDtls>")));
        const ImportTable table = read_standard_statement(path).table;
        QStringList amounts, parties;
        for (int r = 0; r < table.row_count(); ++r) {
            amounts.append(table.cell(r, "amount"));
            parties.append(table.cell(r, "party_name"));
        }
        QCOMPARE(amounts, c.amounts);
        QCOMPARE(parties, c.parties);
        // When the entry stays whole, the texts of its details are not lost but joined into one
        // purpose.
        if (c.amounts.size() == 1) QCOMPARE(table.cell(0, "purpose"), QStringLiteral("A B"));
    }
}

// Nineteen parts of thirteen digits whose sum passes the 64-bit range and,
// wrapped round, would equal the entry's 10.00.
void TestCamtReader::batch_whose_sum_overflows_stays_one_booking() {
    test_support::DataFolder folder(false);
    QByteArray details;
    // Counted in units of the fifth decimal, eighteen parts of 970881267037397453 and one of
    // 970881267037397462 make 2^64 + 1000000. Wrapped round, 1000000 units remain, which is just
    // 10.00000.
    for (int i = 0; i < 19; ++i) {
        const QByteArray amount = i == 18 ? "9708812670373.97462" : "9708812670373.97453";
        details += "<TxDtls><Amt Ccy=\"EUR\">" + amount + "</Amt><RltdPties><Cdtr><Nm>P" + QByteArray::number(i) +
                   "</Nm></Cdtr></RltdPties></TxDtls>";
    }
    const QString path = folder.temp_path(QStringLiteral("batch.xml"));
    test_support::write_file(path, camt(entry("10.00", "DBIT", "<NtryDtls>" + details + "</NtryDtls>")));
    const ImportTable table = read_standard_statement(path).table;
    // A sum that wrapped unnoticed would seem to match the entry and give nineteen rows of absurd
    // amounts.
    QCOMPARE(table.row_count(), 1);
    QCOMPARE(table.cell(0, "amount"), QStringLiteral("-10.00"));
}

// The amounts go from the XML text through the table cell into a double, so each row probes a form
// that could suffer on that way: leading zeros, five decimals, fifteen digits and a zero debit.
void TestCamtReader::amounts_read_back_exactly_data() {
    QTest::addColumn<QByteArray>("amount");
    QTest::addColumn<QByteArray>("indicator");
    QTest::addColumn<double>("expected");
    QTest::newRow("debit") << QByteArray("1234.56") << QByteArray("DBIT") << -1234.56;
    QTest::newRow("credit") << QByteArray("0.1") << QByteArray("CRDT") << 0.1;
    QTest::newRow("leading zeros") << QByteArray("0007.10") << QByteArray("CRDT") << 7.1;
    QTest::newRow("five decimals") << QByteArray("12.34567") << QByteArray("DBIT") << -12.34567;
    QTest::newRow("large") << QByteArray("9999999999999.99") << QByteArray("CRDT") << 9999999999999.99;
    QTest::newRow("zero debit has no sign") << QByteArray("0.00") << QByteArray("DBIT") << 0.0;
}

void TestCamtReader::amounts_read_back_exactly() {
    QFETCH(QByteArray, amount);
    QFETCH(QByteArray, indicator);
    QFETCH(double, expected);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("betrag.xml"));
    test_support::write_file(path, camt(entry(amount, indicator)));
    const ImportTable table = read_standard_statement(path).table;
    // Goes through the records the import would use, not only the text of the table cell.
    const double parsed = records_of(table).front().amount;
    QCOMPARE(parsed, expected);  // exactly the double of the written decimal
    // Minus zero compares equal to zero, so the line above cannot see it. The sign bit reveals a
    // debit of 0.00 that was turned into -0.0.
    QVERIFY(!std::signbit(parsed) || expected < 0);
}

void TestCamtReader::every_version_and_the_report_form_data() {
    QTest::addColumn<QByteArray>("version");
    // The version stands only in the namespace; the entries are the same each time, so the reader
    // must not depend on one particular version.
    for (const char* v : {"001.02", "001.03", "001.04", "001.05", "001.06", "001.07", "001.08"}) {
        QTest::newRow(v) << QByteArray(v);
    }
}

void TestCamtReader::every_version_and_the_report_form() {
    QFETCH(QByteArray, version);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("v.xml"));
    test_support::write_file(path, camt(GOOD_ENTRY, version));
    QCOMPARE(read_standard_statement(path).table.cell(0, "amount"), QStringLiteral("-10.00"));
    // The report form is made from the statement by renaming: the namespace, the message element
    // and then Stmt to Rpt. With the angle brackets in the search text the last step cannot hit
    // the end of a longer element name.
    QByteArray report = camt(GOOD_ENTRY, version);
    report.replace("camt.053.", "camt.052.").replace("BkToCstmrStmt", "BkToCstmrAcctRpt");
    report.replace("<Stmt>", "<Rpt>").replace("</Stmt>", "</Rpt>");
    test_support::write_file(path, report);
    // The same path now holds the report, so the format name must come from the content; the file
    // name has not changed.
    const StandardStatement statement = read_standard_statement(path);
    QCOMPARE(statement.format_name, QStringLiteral("camt.052"));
    QCOMPARE(statement.table.row_count(), 1);
}

void TestCamtReader::zip_of_several_statements_is_one_import() {
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("auszuege.zip"));
    // Out of order, with a folder entry and a resource copy that archivers add.
    QVERIFY(write_zip(path, {{"2026-04.xml", test_support::read_file(statement_fixture("camt053_reversal.xml"))},
                             {"2026-03.xml", test_support::read_file(statement_fixture("camt053_batch.xml"))},
                             {"leer/", QByteArray()},
                             {"__MACOSX/._2026-03.xml", QByteArray("\0\5\26\7", 4)}}));
    // Several members come back as one statement with one table, so they can be imported in one
    // go.
    const StandardStatement statement = read_standard_statement(path);
    QCOMPARE(statement.format_name, QStringLiteral("camt.053"));
    QCOMPARE(statement.own_iban, QStringLiteral("DE89370400440532013000"));
    // Four rows of the batch fixture and three of the reversal fixture. The folder entry and the
    // resource copy add no rows and cause no error, although the latter is no XML despite its
    // name.
    QCOMPARE(statement.table.row_count(), 4 + 3);
    QCOMPARE(statement.table.cell(0, "party_name"), QStringLiteral("Arbeitgeber GmbH"));  // March first
    // Row 4 is the first one after the four of March. The archive lists April first, so its own
    // order is not the order of the rows.
    QCOMPARE(statement.table.cell(4, "party_name"), QStringLiteral("Fitnessstudio Aktiv"));
}

// Each message is compared in full, with entry number, line and column. A change to camt() or
// entry() that moves text therefore moves the expected numbers too.
void TestCamtReader::bad_input_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The placeholder stays open here and is filled with the file name in bad_input().
    const QString prefix = QStringLiteral("Die Datei „%1“ konnte nicht als Kontoauszug gelesen werden. ");
    QTest::newRow("xml that is not camt")
        << "fremd.xml" << QByteArray("<?xml version=\"1.0\"?><rss><channel/></rss>")
        << prefix + "Die Datei ist kein Kontoauszug im camt-Format (camt.052 oder camt.053).";
    QTest::newRow("other iso 20022 message")
        << "pain.xml"
        << QByteArray(
               "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn/></Document>")
        << prefix + "Die Datei ist kein Kontoauszug im camt-Format (camt.052 oder camt.053).";
    // The byte FC is ü in Latin-1 but cannot occur in valid UTF-8, which the declaration promises.
    // The hex escape ends by itself before the l, as that is no hex digit.
    QByteArray latin1 = camt(entry("10.00", "DBIT",
                                   "<NtryDtls><TxDtls><RltdPties><Cdtr><Nm>M\xFCller</Nm></Cdtr></RltdPties>"
                                   "</TxDtls></NtryDtls>"));
    const QString not_utf8 = prefix +
                             "Die Datei gibt als Zeichenkodierung UTF-8 an, ist aber anders kodiert (vermutlich "
                             "ISO-8859-1 oder Windows-1252). Bitte laden Sie den Auszug erneut von Ihrer Bank "
                             "herunter.";
    QTest::newRow("says utf-8, written in latin-1") << "latin.xml" << latin1 << not_utf8;
    // XML without a declaration counts as UTF-8, so the same byte leads to the same message.
    QTest::newRow("no declaration, written in latin-1")
        << "ohne.xml" << QByteArray(latin1).replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "") << not_utf8;
    QTest::newRow("not xml at all") << "kaputt.xml" << QByteArray("\x89PNG\r\n")
                                    << prefix +
                                           "Die Datei ist kein Kontoauszug im camt-Format (camt.052 oder camt.053).";
    QTest::newRow("camt without entries")
        << "leer.xml" << camt(QByteArray()) << prefix + "Die Datei enthält keine Buchungen.";
    QTest::newRow("entry without amount")
        << "ohne_betrag.xml"
        << camt(GOOD_ENTRY +
                "<Ntry><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-02</Dt></BookgDt></Ntry>")
        << prefix + "Buchung 2 (Zeile 6): Der Betrag fehlt.";
    QTest::newRow("entry without date")
        << "ohne_datum.xml"
        << camt("<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts></Ntry>")
        << prefix + "Buchung 1 (Zeile 5): Buchungsdatum und Valutadatum fehlen.";
    // The booking date of this entry is valid; the impossible value date alone is enough to refuse
    // it.
    QTest::newRow("invalid date") << "datum.xml" << camt(entry("1.00", "CRDT", "<ValDt><Dt>2026-02-30</Dt></ValDt>"))
                                  << prefix + "Buchung 1 (Zeile 5): Ungültiges Datum „2026-02-30“.";
    QTest::newRow("unknown CdtDbtInd") << "kennzeichen.xml" << camt(entry("1.00", "SOLL"))
                                       << prefix + "Buchung 1 (Zeile 5): Unbekanntes Soll/Haben-Kennzeichen „SOLL“.";
    // camt writes decimals with a point. A comma is refused and not reinterpreted, since a misread
    // separator would change the amount.
    QTest::newRow("amount with a comma") << "komma.xml" << camt(entry("1,00", "CRDT"))
                                         << prefix + "Buchung 1 (Zeile 5): Ungültiger Betrag „1,00“.";
    // The direction comes from CdtDbtInd alone, so a sign in the amount would be a second and
    // possibly contradicting statement.
    QTest::newRow("signed amount") << "vorzeichen.xml" << camt(entry("-1.00", "CRDT"))
                                   << prefix + "Buchung 1 (Zeile 5): Ungültiger Betrag „-1.00“.";
    QByteArray unknown_status = camt(GOOD_ENTRY);
    unknown_status.replace("<Sts>BOOK</Sts>", "<Sts>XXXX</Sts>");
    QTest::newRow("unknown status") << "status.xml" << unknown_status
                                    << prefix + "Buchung 1 (Zeile 5): Unbekannter Buchungsstatus „XXXX“.";
    const QByteArray whole = camt(GOOD_ENTRY + GOOD_ENTRY);
    QTest::newRow("truncated file") << "abgeschnitten.xml" << whole.left(whole.indexOf("</Ntry>") + 20)
                                    << prefix +
                                           "Die Datei endet vorzeitig in Zeile 6; sie ist vermutlich unvollständig.";
    // The wrong closing tag ends at the 74th character of the entry's line: 59 up to the end of
    // CdtDbtInd, then 5 for the opening Sts tag, 4 for BOOK and 6 for the closing tag.
    QTest::newRow("broken tag") << "tag.xml" << camt(GOOD_ENTRY).replace("</Sts>", "</Stx>")
                                << prefix + "Die XML-Struktur ist in Zeile 5, Spalte 74 fehlerhaft.";
    // The second statement holds no entry at all; a differing IBAN alone is enough. Bookings of
    // two accounts in one table could not be told apart afterwards.
    QTest::newRow("two accounts") << "konten.xml"
                                  << camt(GOOD_ENTRY)
                                         .replace("</Stmt>",
                                                  "</Stmt><Stmt><Acct><Id><IBAN>"
                                                  "DE02120300000000202051</IBAN></Id></Acct>"
                                                  "</Stmt>")
                                  << prefix +
                                         "Die Datei enthält Auszüge mehrerer Konten (DE89370400440532013000, "
                                         "DE02120300000000202051). Bitte importieren Sie die Auszüge jedes "
                                         "Kontos einzeln.";
}

void TestCamtReader::bad_input() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(name);
    test_support::write_file(path, bytes);
    // The name serves both as the file's real name and as the text expected in the message, so the
    // refusal has to name the file the user chose.
    QCOMPARE(friendly_message([&] { read_standard_statement(path); }), message.arg(name));
}

void TestCamtReader::entities_and_dtd_are_refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");
    const QString dtd = QStringLiteral(
        "Die Datei enthält eine Dokumenttypdefinition (DTD); solche Dateien werden aus Sicherheitsgründen nicht "
        "gelesen.");
    // The 39 characters cut off are the declaration of camt() and its line break. The new prolog
    // brings its own, and a second declaration further down would be an error of another kind.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") +
               camt(entry("1.00", "CRDT", "<AddtlNtryInf>&x;</AddtlNtryInf>")).mid(39)
        << dtd;
    // Entity a holds ten characters.
    QByteArray billion = "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        // Each further entity refers ten times to the one before: b stands for 100 characters, c
        // for 1000 and j for 10^10. The file itself stays small, so its size gives no hint of
        // this.
        billion += QByteArray("<!ENTITY ") + c + " \"" +
                   QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    }
    billion += "]>" + camt(entry("1.00", "CRDT", "<AddtlNtryInf>&j;</AddtlNtryInf>")).mid(39);
    QTest::newRow("entity expansion") << billion << dtd;
    // Without a DTD the reference is simply malformed XML. Column 128 is the end of the reference:
    // 111 characters up to the end of BookgDt, 14 for the opening AddtlNtryInf tag and 3 for the
    // reference.
    QTest::newRow("undeclared entity") << camt(entry("1.00", "CRDT", "<AddtlNtryInf>&x;</AddtlNtryInf>"))
                                       << QStringLiteral("Die XML-Struktur ist in Zeile 5, Spalte 128 fehlerhaft.");
}

void TestCamtReader::entities_and_dtd_are_refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("entitaet.xml"));
    test_support::write_file(path, bytes);
    const QString message = friendly_message([&] { read_standard_statement(path); });
    // Both DTD cases end in the same text, which speaks of the DTD and not of an entity: its
    // presence is what gets the file refused.
    QCOMPARE(message,
             QStringLiteral("Die Datei „entitaet.xml“ konnte nicht als Kontoauszug gelesen werden. ") + detail);
}

void TestCamtReader::zip_bomb_is_bounded() {
    test_support::DataFolder folder(false);
    const QString prefix = QStringLiteral("Die Datei „%1“ ");
    // 210 MB of blanks inside one member: over the bound, refused while reading.
    const QString bomb = folder.temp_path(QStringLiteral("bombe.zip"));
    {
        // Blanks after the root element are allowed in XML, so apart from its size this member is
        // a sound statement, and the refusal can only come from the bound. The block also releases
        // the large buffer before the other cases.
        QByteArray filler = camt(GOOD_ENTRY);
        filler.append(QByteArray(210 * 1024 * 1024, ' '));
        QVERIFY(write_zip(bomb, {{"a.xml", filler}}));
    }
    // The archive packs to less than a hundredth of its content, so a limit on the file's own size
    // would not stop it.
    QVERIFY(QFileInfo(bomb).size() < 2 * 1024 * 1024);
    QCOMPARE(friendly_message([&] { read_standard_statement(bomb); }),
             prefix.arg("bombe.zip") + QStringLiteral("konnte nicht als Kontoauszug gelesen werden. Das ZIP-Archiv "
                                                      "ist beschädigt, zu groß oder enthält zu viele Einträge."));
    const QString mixed = folder.temp_path(QStringLiteral("gemischt.zip"));
    // One sound member does not save the archive: a foreign file refuses it as a whole, and the
    // message names the entry as well.
    QVERIFY(write_zip(mixed, {{"a.xml", camt(GOOD_ENTRY)}, {"liesmich.txt", "Hallo"}}));
    QCOMPARE(friendly_message([&] { read_standard_statement(mixed); }),
             prefix.arg("gemischt.zip") + QStringLiteral("(Eintrag „liesmich.txt“) konnte nicht als Kontoauszug "
                                                         "gelesen werden. Die Datei ist kein Kontoauszug im "
                                                         "camt-Format (camt.052 oder camt.053)."));
    // A member with a password: the message says so, not that the archive is damaged.
    const QString locked = folder.temp_path(QStringLiteral("geschuetzt.zip"));
    {
        // libzip is told with the final 0 of zip_source_buffer not to free this buffer, and it
        // reads the data only in zip_close. The variable must therefore live until then.
        const QByteArray member = camt(GOOD_ENTRY);
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(locked).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(archive);
        zip_source_t* source = zip_source_buffer(archive, member.constData(), zip_uint64_t(member.size()), 0);
        const zip_int64_t index = zip_file_add(archive, "auszug.xml", source, ZIP_FL_OVERWRITE);
        QVERIFY(index >= 0);
        QCOMPARE(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "geheim"), 0);
        // The archive is written to disk only here, so this has to succeed before the file is read
        // below.
        QCOMPARE(zip_close(archive), 0);
    }
    QCOMPARE(friendly_message([&] { read_standard_statement(locked); }),
             prefix.arg("geschuetzt.zip") + QStringLiteral("(Eintrag „auszug.xml“) konnte nicht als Kontoauszug "
                                                           "gelesen werden. Der Eintrag ist mit einem Passwort "
                                                           "verschlüsselt. Bitte entpacken Sie das Archiv mit dem "
                                                           "Passwort und importieren Sie die enthaltene Datei."));
    const QString damaged = folder.temp_path(QStringLiteral("kaputt.zip"));
    // Begins with the signature of a ZIP member, so the file looks like an archive at first and
    // fails only when it is opened as one.
    test_support::write_file(damaged, QByteArray("PK\3\4 not really"));
    QVERIFY(friendly_message([&] { read_standard_statement(damaged); }).contains("Das ZIP-Archiv ist beschädigt"));
    const QString empty = folder.temp_path(QStringLiteral("leer.zip"));
    // A folder entry does not count as content: an archive with nothing else is treated as empty.
    QVERIFY(write_zip(empty, {{"ordner/", QByteArray()}}));
    QVERIFY(friendly_message([&] { read_standard_statement(empty); }).endsWith("Das ZIP-Archiv ist leer."));
}

// The suffix decides for all but .txt: zip, sta and mt940 are accepted here with no content at
// all, and a .csv is not a statement even if it begins like MT940. Upper case makes no difference.
void TestCamtReader::file_kinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("standard");
    QTest::newRow("xml") << "a.XML" << QByteArray("<x/>") << true;
    QTest::newRow("zip") << "a.zip" << QByteArray() << true;
    QTest::newRow("sta") << "a.sta" << QByteArray() << true;
    QTest::newRow("mt940") << "a.mt940" << QByteArray() << true;
    // A .txt file may be either kind, so its content decides. A byte order mark and an empty line
    // ahead of the first field must not hide it.
    QTest::newRow("txt with mt940") << "a.txt" << QByteArray("\xEF\xBB\xBF\r\n:20:STARTUMSE\r\n") << true;
    QTest::newRow("txt with text") << "a.txt" << QByteArray("Buchungstag;Betrag\n") << false;
    QTest::newRow("csv") << "a.csv" << QByteArray(":20:X\n") << false;
    QTest::newRow("xlsx") << "a.xlsx" << QByteArray() << false;
}

void TestCamtReader::file_kinds() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, standard);
    test_support::DataFolder folder(false);
    // The name from the row is kept as it is, because its suffix is what is being tested.
    const QString path = folder.temp_path(name);
    test_support::write_file(path, bytes);
    QCOMPARE(is_standard_statement_file(path), standard);
}

// Supplies main() with a QCoreApplication; the reader needs no GUI.
QTEST_GUILESS_MAIN(TestCamtReader)
#include "test_camt_reader.moc"
