// Reading MT940 statements, and the same bookings read from MT940 and camt.
#include "standard_statement_support.h"

#include "app/import_service/import_table.h"
#include "app/import_service/transaction_record.h"

#include <QSet>
#include <QtTest>

using namespace import_service;
using namespace standard_statement_support;

namespace {

QByteArray statement(const QByteArray& movements, const QByteArray& account = "DE89370400440532013000") {
    return ":20:STARTUMSE\r\n:25:" + account + "\r\n:28C:1/1\r\n:60F:C260301EUR100,00\r\n" + movements +
           ":62F:C260302EUR90,00\r\n-\r\n";
}

// Reads as value date 260302, entry date 0302 without a year, mark D for debit, R as the third
// letter of EUR, amount 10,00 with a decimal comma, then the type NTRF and the reference NONREF.
const QByteArray GOOD_MOVEMENT = ":61:2603020302DR10,00NTRFNONREF\r\n:86:166?00UEBERWEISUNG?20SVWZ+Test?32Name\r\n";

}  // namespace

// Qt Test runs the private slots and pairs each one with the slot of the same name plus _data,
// which fills a table; the test then runs once per row and fetches the columns by name. A column
// name or type changed in one of the two must change in the other. The last slot has no table and
// runs once. A failed QCOMPARE or QVERIFY leaves the slot at once, so later checks can rely on
// earlier ones.
class TestMt940Reader : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void sub_fields_and_sepa_tags_data();
    void sub_fields_and_sepa_tags();
    void encodings_and_line_ends_data();
    void encodings_and_line_ends();
    void bad_input_data();
    void bad_input();
    void same_bookings_from_both_formats();
};

void TestMt940Reader::fixtures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("own_iban");
    // booking date | value date | amount | party | IBAN | BIC | purpose | booking text, per row
    QTest::addColumn<QList<QStringList>>("rows");
    // An empty own IBAN is an expected result here, not a gap in the row: the fixture test
    // compares it like the other values.
    QTest::newRow("two statements in one file")
        << "mt940_two_statements.sta"
        << ""
        << QList<QStringList>{
               {"2026-03-02", "2026-03-02", "1500.00", "Arbeitgeber GmbH", "DE02120300000000202051", "BYLADEM1001",
                "Lohn Maerz 2026", "GUTSCHR. UEBERWEISUNG"},
               {"2026-03-02", "2026-03-02", "-100.50", "Stadtwerke Musterstadt", "DE12500105170648489890",
                "INGDDEFFXXX", "Abschlag Strom Maerz", "FOLGELASTSCHRIFT"},
               {"2026-03-03", "2026-03-03", "-1234.56", "Mueller und Soehne", "DE75512108001245126199", "",
                "Rechnung 17/2026", "ONLINE-UEBERWEISUNG"},
           };
    // The first row has no party fields and expects the code NMSC as its booking text. Amounts are
    // compared as text, so "7.5" in the second row would not match "7.50".
    QTest::newRow("structured and unstructured details, latin-1")
        << "mt940_unstructured.mt940"
        << "DE89370400440532013000"
        << QList<QStringList>{
               {"2026-04-10", "2026-04-10", "-25.00", "", "", "", "Barauszahlung Geldautomat Hauptstraße", "NMSC"},
               {"2026-04-11", "2026-04-11", "7.5", "", "", "",
                "Zinsen für das erste Quartal 2026, Konto 0532013000, ausgezahlt am 11.04.2026", "Zinsgutschrift"},
               {"2026-04-11", "2026-04-11", "-18.90", "Verlag Bücherwurm", "", "", "Zeitschrift Abo Mai",
                "LASTSCHRIFT"},
           };
    // A bank's own lines and the envelope above the first statement, blanks
    // around the amount, slash-tagged details.
    QTest::newRow("a non-German bank") << "mt940_foreign.sta"
                                       << "NL20INGB0001234567"
                                       << QList<QStringList>{
                                              {"2026-05-02", "2026-05-02", "-45.10", "J. Jansen", "NL91ABNA0417164300",
                                               "ABNANL2A", "Factuur 2026-04", "SEPA OVERBOEKING"},
                                              {"2026-05-04", "2026-05-04", "1250.00", "Werkgever BV",
                                               "DE89370400440532013000", "COBADEFFXXX", "Salaris april",
                                               "SEPA CREDIT TRANSFER"},
                                          };
    // The entry date in :61: is only month and day, so its year must be worked out from the value
    // date, in both directions: value date 2025-12-31 with entry 0102 gives 2026-01-02, and value
    // date 2026-01-02 with entry 1231 gives 2025-12-31.
    QTest::newRow("entry dates across the year end")
        << "mt940_year_end.txt"
        << "DE89370400440532013000"
        << QList<QStringList>{
               {"2026-01-02", "2025-12-31", "-9.99", "Streamingdienst", "", "", "Streaming Januar", "LASTSCHRIFT"},
               {"2025-12-31", "2026-01-02", "100.00", "Oma Hildegard", "", "", "Geschenk", "GUTSCHRIFT"},
           };
}

void TestMt940Reader::fixtures() {
    QFETCH(QString, fixture);
    QFETCH(QString, own_iban);
    QFETCH(QList<QStringList>, rows);
    const QString path = statement_fixture(fixture);
    // File detection is checked on the same fixture before reading, so a format that can be read
    // but is not recognised fails too.
    QVERIFY(is_standard_statement_file(path));
    const StandardStatement statement = read_standard_statement(path);
    QCOMPARE(statement.format_name, QStringLiteral("MT940"));
    QCOMPARE(statement.pending_skipped, 0);
    QCOMPARE(statement.own_iban, own_iban);
    const ImportTable& table = statement.table;
    // The required columns must come first and in this order; further columns may follow them.
    QCOMPARE(table.columns.mid(0, BANK_REQUIRED_COLUMNS.size()), BANK_REQUIRED_COLUMNS);
    // Guards the loop below: with more table rows than expected ones, rows[r] would run past the
    // end of the list.
    QCOMPARE(table.row_count(), int(rows.size()));
    // The order must match that of the values in each expected row, since the cells are collected
    // into a list and compared as a whole.
    const QStringList columns = {"booking_date", "value_date", "amount",  "party_name",
                                 "party_iban",   "party_bic",  "purpose", "booking_text"};
    for (int r = 0; r < table.row_count(); ++r) {
        QStringList got;
        for (const QString& column : columns) got.append(table.cell(r, column));
        QCOMPARE(got, rows[r]);
        QCOMPARE(table.cell(r, "currency"), QStringLiteral("EUR"));
    }
    const auto records = records_of(table);
    // Checks the step from table to record as well: the value date of the last row, index 1 in the
    // expected list, must arrive as a filled optional.
    QCOMPARE(records.back().value_date, std::optional<QString>(rows.back()[1]));
}

void TestMt940Reader::sub_fields_and_sepa_tags_data() {
    QTest::addColumn<QByteArray>("details");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QString>("party");
    // The details are the bytes after ":86:", here a three-digit code and then sub-fields marked
    // by ? and two digits. Without SVWZ the other tags stay in the purpose, and the short pieces
    // are joined with a blank.
    QTest::newRow("tags kept without SVWZ") << QByteArray("105?20EREF+R-1?21MREF+M-2?32Verein") << "EREF+R-1 MREF+M-2"
                                            << "Verein";
    // ABWA ends the purpose text, but its name "Kind" does not replace the party given in ?32. The
    // next row has no ?32, and there the ABWA name is used.
    QTest::newRow("SVWZ up to a following tag")
        << QByteArray("105?20SVWZ+Beitrag 2026 ABWA+Kind?32Verein") << "Beitrag 2026"
        << "Verein";
    QTest::newRow("ultimate party stands in") << QByteArray("166?20SVWZ+Taschengeld?21ABWA+Oma Erna") << "Taschengeld"
                                              << "Oma Erna";
    // The ?20 piece "SVWZ+Rechnungsnummer 2026-0" fills all 27 characters, so the text was cut
    // mid-word and "17" follows directly, giving "2026-017". The next piece is shorter and ends at
    // a word, so one blank stands before "und". ?60 continues the purpose after ?21.
    QTest::newRow("full pieces joined without a blank")
        << QByteArray("166?20SVWZ+Rechnungsnummer 2026-0?2117 vom Maerz?60 und April?32Firma")
        << "Rechnungsnummer 2026-017 vom Maerz und April"
        << "Firma";
    // The same rule applied to names: "Sehr lange Firmenbezeichnun" has 27 characters, so ?33 is
    // appended without a blank.
    QTest::newRow("name over two sub-fields") << QByteArray("166?20SVWZ+x?32Sehr lange Firmenbezeichnun?33g AG") << "x"
                                              << "Sehr lange Firmenbezeichnung AG";
    // ?10 with 9310 and ?34 with 997 must leave no trace in the purpose, unlike the unknown ?45 in
    // the next row.
    QTest::newRow("journal number and text key ignored") << QByteArray("166?109310?20Zweck?34997?32N") << "Zweck"
                                                         << "N";
    // Sub-fields of other banks stay readable in the purpose.
    QTest::newRow("unknown sub-field kept") << QByteArray("166?20Zweck?45Xyz?32N") << "Zweck Xyz"
                                            << "N";
    // The purpose is the REMI value and stops at the next known tag, so EREF and its NOTPROVIDED
    // stay out of it.
    QTest::newRow("slash-tagged") << QByteArray(
                                         "/TRTP/SEPA OVERBOEKING/IBAN/NL91ABNA0417164300/BIC/ABNANL2A/"
                                         "NAME/J. Jansen/REMI/Factuur 12/EREF/NOTPROVIDED")
                                  << "Factuur 12"
                                  << "J. Jansen";
    // The USTD marker, the empty part after it and the closing slash are all dropped from the
    // purpose.
    QTest::newRow("slash-tagged, unstructured remittance")
        << QByteArray("/NAME/Shop BV/REMI/USTD//Order 123/") << "Order 123"
        << "Shop BV";
    // The question mark is followed by a blank instead of two digits, so it does not start a
    // sub-field and the text stays whole, with no party.
    QTest::newRow("question mark in unstructured text") << QByteArray("Warum? 20 Euro") << "Warum? 20 Euro"
                                                        << "";
}

void TestMt940Reader::sub_fields_and_sepa_tags() {
    QFETCH(QByteArray, details);
    QFETCH(QString, purpose);
    QFETCH(QString, party);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("a.sta"));
    test_support::write_file(path, statement(":61:2603020302DR10,00NTRFNONREF\r\n:86:" + details + "\r\n"));
    const ImportTable table = read_standard_statement(path).table;
    QCOMPARE(table.cell(0, "purpose"), purpose);
    QCOMPARE(table.cell(0, "party_name"), party);
}

void TestMt940Reader::encodings_and_line_ends_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of "Grüße" would become part of it.
    const QByteArray utf8 = statement(
        ":61:2603020302DR10,00NTRFNONREF\r\n:86:166?20SVWZ+Gr\xC3\xBC\xC3\x9F"
        "e?32B\xC3\xA4r\r\n");
    // Swapping the three two-byte sequences for single bytes is enough, as the rest of the
    // statement is ASCII and the same in both encodings.
    QByteArray latin1 = utf8;
    latin1.replace("\xC3\xBC", "\xFC").replace("\xC3\x9F", "\xDF").replace("\xC3\xA4", "\xE4");
    QByteArray lf = utf8;
    lf.replace("\r\n", "\n");
    QTest::newRow("utf-8, CR LF") << utf8;
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + utf8;
    QTest::newRow("iso-8859-1") << latin1;
    QTest::newRow("LF") << lf;
    QByteArray cr = utf8;
    cr.replace("\r\n", "\r");
    QTest::newRow("CR alone") << cr;
    // replace() changes the array it is called on, so it works on a copy here.
    QTest::newRow("CR alone, iso-8859-1") << QByteArray(latin1).replace("\r\n", "\r");
    // Cuts the three bytes of "-\r\n", so the file ends with the closing balance line.
    QTest::newRow("without end marker") << utf8.left(utf8.size() - 3);
    // The plain end marker is cut off here too, because inside the envelope "-}" closes the text
    // block instead.
    QTest::newRow("in a transmission envelope")
        << "{1:F01BANKDEFFXXXX0000000000}{2:I940BANKDEFFXXXXN}{4:\r\n" + utf8.left(utf8.size() - 3) + "-}\r\n";
}

// Every variant must give the same single booking; mark D turns 10,00 into "-10.00".
void TestMt940Reader::encodings_and_line_ends() {
    QFETCH(QByteArray, bytes);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("a.mt940"));
    test_support::write_file(path, bytes);
    const ImportTable table = read_standard_statement(path).table;
    QCOMPARE(table.row_count(), 1);
    QCOMPARE(table.cell(0, "purpose"), QStringLiteral("Grüße"));
    QCOMPARE(table.cell(0, "party_name"), QStringLiteral("Bär"));
    QCOMPARE(table.cell(0, "amount"), QStringLiteral("-10.00"));
}

// The detail column holds only the end of the message; the test puts the sentence with the file
// name in front of it.
void TestMt940Reader::bad_input_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no :61:") << statement(QByteArray()) << "Die Datei enthält keinen Umsatz (Feld :61:).";
    QTest::newRow("malformed amount, point")
        << statement(":61:2603020302D12.34NTRFNONREF\r\n") << "Zeile 5: Ungültiger Betrag „12.34“ im Feld :61:.";
    QTest::newRow("malformed amount, two commas")
        << statement(":61:260302C1,2,3NTRFNONREF\r\n") << "Zeile 5: Ungültiger Betrag „1,2,3“ im Feld :61:.";
    QTest::newRow("amount missing") << statement(":61:260302CNTRFNONREF\r\n")
                                    << "Zeile 5: Der Betrag im Feld :61: fehlt.";
    QTest::newRow("unknown mark") << statement(":61:260302X1,00NTRFNONREF\r\n")
                                  << "Zeile 5: Das Soll/Haben-Kennzeichen im Feld :61: fehlt oder ist unbekannt.";
    QTest::newRow("invalid value date") << statement(":61:261302C1,00NTRFNONREF\r\n")
                                        << "Zeile 5: Ungültiges Valutadatum „261302“ im Feld :61:.";
    // The value date is valid, so the message has to name the entry date: 1399 would be month 13,
    // day 99.
    QTest::newRow("invalid entry date") << statement(":61:2603021399C1,00NTRFNONREF\r\n")
                                        << "Zeile 5: Ungültiges Buchungsdatum „1399“ im Feld :61:.";
    QTest::newRow("text before the first sub-field") << statement(":61:260302C1,00NTRF\r\n:86:166?x?20Zweck\r\n")
                                                     << "Zeile 6: Das Feld :86: ist nicht in Unterfelder (?00, ?20 …) "
                                                        "gegliedert.";
    // Twenty bytes from the last :61: end at "10,0", inside the amount of the second movement. The
    // expected message reports the missing closing balance and the line where the statement
    // starts, not the broken movement.
    const QByteArray whole = statement(GOOD_MOVEMENT + GOOD_MOVEMENT);
    QTest::newRow("truncated file") << whole.left(whole.lastIndexOf(":61:") + 20)
                                    << "Der Auszug ab Zeile 1 hat keinen Schlusssaldo (:62F:); die Datei ist "
                                       "vermutlich unvollständig.";
    QTest::newRow("no account") << QByteArray(":20:X\r\n:60F:C260301EUR1,00\r\n" + GOOD_MOVEMENT +
                                              ":62F:C260301EUR1,00\r\n")
                                << "Der Auszug ab Zeile 1 nennt kein Konto (:25:).";
    QTest::newRow("no opening balance") << QByteArray(":20:X\r\n:25:1/2\r\n" + GOOD_MOVEMENT)
                                        << "Zeile 3: Vor dem ersten Umsatz fehlt der Anfangssaldo (:60F:).";
    QTest::newRow("bad opening balance") << QByteArray(":20:X\r\n:25:1/2\r\n:60F:C2603EUR\r\n")
                                         << "Zeile 3: Der Anfangssaldo (:60F:) ist ungültig.";
    QTest::newRow("not mt940") << QByteArray("Buchungstag;Betrag\r\n01.03.2026;1,00\r\n")
                               << "Zeile 1: Text außerhalb eines MT940-Feldes.";
    QTest::newRow("empty file") << QByteArray() << "Die Datei ist kein Kontoauszug im MT940-Format.";
    QTest::newRow("field before :20:") << QByteArray(":25:1/2\r\n") + statement(GOOD_MOVEMENT)
                                       << "Zeile 1: Das Feld :25: steht vor dem Beginn eines Auszugs (:20:).";
    // Both accounts appear in the message as :25: gives them, in file order.
    QTest::newRow("two accounts") << statement(GOOD_MOVEMENT) + statement(GOOD_MOVEMENT, "37040044/0532013000")
                                  << "Die Datei enthält Auszüge mehrerer Konten (DE89370400440532013000, "
                                     "37040044/0532013000). Bitte importieren Sie die Auszüge jedes Kontos einzeln.";
}

// The file name is part of the expected sentence, so the path and the literal below must change
// together.
void TestMt940Reader::bad_input() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);
    test_support::DataFolder folder(false);
    const QString path = folder.temp_path(QStringLiteral("auszug.sta"));
    test_support::write_file(path, bytes);
    QCOMPARE(friendly_message([&] { read_standard_statement(path); }),
             QStringLiteral("Die Datei „auszug.sta“ konnte nicht als Kontoauszug gelesen werden. ") + detail);
}

// Compares the records by position, so both fixtures must list their shared bookings in the same
// order, with the extra MT940 booking last.
void TestMt940Reader::same_bookings_from_both_formats() {
    const StandardStatement xml = read_standard_statement(statement_fixture("cross_format.xml"));
    const StandardStatement mt940 = read_standard_statement(statement_fixture("cross_format.sta"));
    QCOMPARE(xml.own_iban, mt940.own_iban);
    const auto from_xml = records_of(xml.table);
    const auto from_mt940 = records_of(mt940.table);
    // The two exact counts also keep from_mt940[i] and from_xml[3] within range.
    QCOMPARE(int(from_xml.size()), 4);
    QCOMPARE(int(from_mt940.size()), 5);  // one later booking only the MT940 file has
    for (size_t i = 0; i < from_xml.size(); ++i) {
        const TransactionRecord& a = from_xml[i];
        const TransactionRecord& b = from_mt940[i];
        QCOMPARE(a.booking_date, b.booking_date);
        QCOMPARE(a.value_date, b.value_date);
        QCOMPARE(a.amount, b.amount);
        QCOMPARE(a.currency, b.currency);
        QCOMPARE(a.party_name, b.party_name);
        QCOMPARE(a.party_iban, b.party_iban);
        QCOMPARE(a.purpose, b.purpose);
        // With the booking texts required to differ below, equal hashes here also show that the
        // booking text does not affect the duplicate check.
        QCOMPARE(compute_duplicate_hash(a), compute_duplicate_hash(b));
        // The booking text is each format's own: camt's free text, MT940's ?00 in capitals without umlauts.
        QVERIFY(a.booking_text != b.booking_text);
    }
    QCOMPARE(from_xml[3].amount, -12.34);  // the reversal of a credit, in both formats
    // The second import of the other format finds only the booking the first lacked.
    QSet<QString> stored;
    // Plays through an import of the XML file followed by the MT940 file, with the set of hashes
    // standing for the stored bookings.
    for (const auto& r : from_xml) stored.insert(compute_duplicate_hash(r));
    QStringList new_parties;
    for (const auto& r : from_mt940) {
        if (!stored.contains(compute_duplicate_hash(r))) new_parties.append(r.party_name);
    }
    // Comparing the whole list catches both a missing new booking and a shared one wrongly taken
    // as new.
    QCOMPARE(new_parties, QStringList{"Klangwelt GmbH"});
}

QTEST_GUILESS_MAIN(TestMt940Reader)
#include "test_mt940_reader.moc"
