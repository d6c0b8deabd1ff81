// Exports nobody described: columns recognised by the words of their headers
// and checked against their cells, the header found as the record that maps
// most fields, own-account columns kept from the counterparty, dates read in
// one order per column, pending and cancelled rows left out, UTF-16 read.
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/import_service/bank_layouts.h"
#include "app/import_service/column_contents.h"
#include "support/friendly_errors.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStringEncoder>
#include <QtTest>

using namespace import_service;

namespace {

using import_errors::friendly_message;

// The file names in the data tables below are relative to the fixtures' "banks/" folder.
QString bank_fixture(const QString& name) { return test_support::fixture_path(QStringLiteral("banks/") + name); }

// booking|value|amount|party|iban|booking text|purpose, as stored.
QStringList stored_rows() {
    // Flattening a row into one text lets a whole import be checked with a single QCOMPARE of two
    // lists, so a missing, extra or reordered booking fails as surely as a wrong cell. ORDER BY id
    // is needed for that, because SQL promises no order without it.
    QStringList got;
    for (const database::Row& r : database::fetch_all(
             QStringLiteral("SELECT booking_date, value_date, amount, party_name, party_iban, booking_text, purpose "
                            "FROM transactions ORDER BY id"))) {
        // The amount is written with two decimals, so the expected text reads "-23.90" and no
        // floating-point digits get into the comparison. A NULL column becomes an empty part
        // between two bars.
        got.append(QStringList{r.value("booking_date").toString(), r.value("value_date").toString(),
                               QString::number(r.value("amount").toDouble(), 'f', 2), r.value("party_name").toString(),
                               r.value("party_iban").toString(), r.value("booking_text").toString(),
                               r.value("purpose").toString()}
                       .join(QLatin1Char('|')));
    }
    return got;
}

// Turns a mapping into one word per column for comparison. Debit, credit, status and the own IBAN
// are held as column numbers and are asked first; other fields come from the internal names, where
// a column without a field gives an empty string. The four words returned here are labels of this
// test, and the data rows below must spell them the same way.
QString field_of(const HeaderMapping& m, int column) {
    if (column == m.debit) return QStringLiteral("debit");
    if (column == m.credit) return QStringLiteral("credit");
    if (column == m.status) return QStringLiteral("status");
    if (column == m.own_iban) return QStringLiteral("own");
    return m.internal.value(column);
}

// The encoder yields its result lazily, and the conversion to QByteArray happens in the return
// statement while the encoder still exists. Returning the unconverted result through "auto" would
// leave it pointing at a destroyed encoder.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool bom) {
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in "_data" fills
// the table for the slot of the same name, which then runs once per table row, with init() before
// and cleanup() after each of these runs. Bookings of one row therefore do not reach the next, and
// tests may select from transactions without a filter.
class TestColumnRecognition : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void undescribed_layouts_import_data();
    void undescribed_layouts_import();
    void header_words_name_fields_data();
    void header_words_name_fields();
    void iban_checksum_data();
    void iban_checksum();
    void header_is_the_record_that_maps_most();
    void assignment_opens_on_the_table_with_best_guesses();
    void headerless_rows_with_field_words_stay_rows();
    void signs_decided_per_column_data();
    void signs_decided_per_column();
    void date_order_per_column_data();
    void date_order_per_column();
    void category_column_assigns_only_in_own_files_data();
    void category_column_assigns_only_in_own_files();
    void utf16_in_every_form_data();
    void utf16_in_every_form();
    void utf16_cut_inside_a_character_refused();
    void pending_only_file_says_so();
    void unreadable_rows_left_out_only_when_agreed();
    void harness_refuses_unreadable_rows_unless_told();
    void empty_amount_is_no_zero_booking();
    void encoding_reported_as_used();

private:
    // Held by pointer so that init() can build a new folder for each run and cleanup() can destroy
    // it at a fixed moment. Tests write their input files below it, and the child process of the
    // harness test gets its root as data folder.
    std::unique_ptr<test_support::DataFolder> folder_;
};

// Runs before each data row, not once per test function. The clock stands still at 17 March 2026,
// so a result that depends on today's date is the same whenever the tests run.
void TestColumnRecognition::init() {
    folder_ = std::make_unique<test_support::DataFolder>();
    appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 15, 30)));
}

// Qt Test calls this after a failed run too, so neither the fixed clock nor the folder outlives
// the run that set it up.
void TestColumnRecognition::cleanup() {
    appclock::reset();
    folder_.reset();
}

// Each expected row has the seven parts of stored_rows(). Where a layout gives no party or no
// booking text, the stored value is "Manuelle Buchung"; where it gives no value date, the booking
// date stands in both places. An unmapped purpose or IBAN stays empty, as the closing bar of the
// first rows shows.
void TestColumnRecognition::undescribed_layouts_import_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("cancelled");
    QTest::addColumn<QString>("own_iban");
    QTest::addColumn<QStringList>("rows");  // in file order
    // Merchant is the party, the transaction type the booking text; the card
    // number on every row is the account's own; the pending row is left out.
    QTest::newRow("credit card, German") << "card_issuer_de.csv" << 1 << 0 << ""
                                         << QStringList{
                                                "2025-03-04|2025-03-04|-23.90|Buchladen Seitenweise||Kartenzahlung|",
                                                "2025-03-06|2025-03-06|-61.20|Tankstelle Nordring||Kartenzahlung|",
                                                "2025-03-10|2025-03-10|250.00|Ausgleich Kreditkarte||Gutschrift|"};
    // Month first, proven by "03/15/2025" in the same column; declined is no booking.
    QTest::newRow("credit card, English")
        << "card_issuer_en.csv" << 1 << 1 << ""
        << QStringList{"2025-03-04|2025-03-04|-4.80|Corner Bakery||Manuelle Buchung|Card purchase",
                       "2025-03-15|2025-03-15|-12.50|City Parking||Manuelle Buchung|Card purchase",
                       "2025-03-28|2025-03-28|300.00|Payment received||Manuelle Buchung|Direct debit settlement"};
    // "Brutto" is the amount; fee, net, e-mail addresses and the code are no fields.
    QTest::newRow("payment service")
        << "payment_service.csv" << 1 << 1 << ""
        << QStringList{"2025-05-02|2025-05-02|-29.99|Spielwaren Kunterbunt||Zahlung im Einzelhandel|Bestellung 4711",
                       "2025-05-03|2025-05-03|15.00|Max Beispiel||Geld erhalten|Anteil Pizza"};
    // No column names a party here, so the description stays in the purpose, and the transaction
    // type is stored as booking text just as the bank writes it ("CARD_PAYMENT").
    QTest::newRow("neobank, English")
        << "neobank_en.csv" << 1 << 1 << ""
        << QStringList{"2025-05-03|2025-05-03|-4.50|Manuelle Buchung||CARD_PAYMENT|Coffee Corner",
                       "2025-05-03|2025-05-03|200.00|Manuelle Buchung||TOPUP|Top-up by card",
                       "2025-05-06|2025-05-06|-25.00|Manuelle Buchung||TRANSFER|To Lisa Beispiel"};
    // "Sender / Empfänger" is the party; slashed dates are day first; the
    // account's own IBAN on every row is no counterparty IBAN.
    QTest::newRow("neobank, German")
        << "neobank_de.csv" << 0 << 0 << "DE75512108001245126199"
        << QStringList{
               "2025-06-02|2025-06-02|-74.00|Stadtwerke Beispielstadt|DE44500105175407324931|Manuelle Buchung|Abschlag "
               "Juni",
               "2025-06-05|2025-06-05|12.50|Anna Beispiel|DE89370400440532013000|Manuelle Buchung|Rückzahlung Kino",
               "2025-06-15|2025-06-16|-38.17|Supermarkt Frisch|DE02120300000000202051|Manuelle Buchung|Einkauf"};
    // Header below a preamble, "offen" where the date would be, balance lines around the table.
    QTest::newRow("private bank")
        << "private_bank.csv" << 1 << 0 << ""
        << QStringList{
               "2025-08-11|2025-08-11|-910.00|Manuelle Buchung||Manuelle Buchung|Empfänger: Vermietung Sonnenhof "
               "Buchungstext: Miete August",
               "2025-08-08|2025-08-08|3120.45|Manuelle Buchung||Manuelle Buchung|Auftraggeber: Arbeitgeber GmbH "
               "Buchungstext: Gehalt August",
               "2025-08-07|2025-08-07|-6.80|Manuelle Buchung||Manuelle Buchung|Café Glück Kartenzahlung"};
    // A second table under its own title and a header with fewer columns; the
    // first table's balance line and the second's title are no bookings.
    QTest::newRow("two tables")
        << "two_tables.csv" << 0 << 0 << ""
        << QStringList{"2025-09-01|2025-09-01|-60.00|Stadtwerke Beispielstadt||Manuelle Buchung|Abschlag September",
                       "2025-09-02|2025-09-02|2400.00|Arbeitgeber GmbH||Manuelle Buchung|Gehalt September",
                       "2025-09-03|2025-09-03|-15.00|Manuelle Buchung||Manuelle Buchung|Buchhandlung Seitenweise",
                       "2025-09-04|2025-09-04|-55.20|Manuelle Buchung||Manuelle Buchung|Tankstelle Nordring"};
    // The expected texts hold umlauts and an ampersand, so a wrong decoding shows up in the stored
    // rows and not just in the detected encoding.
    QTest::newRow("UTF-16 export")
        << "utf16_export.csv" << 0 << 0 << ""
        << QStringList{"2025-07-01|2025-07-01|-6.40|Bäckerei Körner||Manuelle Buchung|Frühstück",
                       "2025-07-02|2025-07-02|-120.00|Müller & Söhne||Manuelle Buchung|Rechnung 17",
                       "2025-07-03|2025-07-03|255.00|Familienkasse||Manuelle Buchung|Kindergeld Juli"};
}

// Reads the same file in three ways that must agree: as a prepared table, as a statement head, and
// as a real import whose rows are then fetched from the database. A change to recognition that
// reaches just one of these paths fails here.
void TestColumnRecognition::undescribed_layouts_import() {
    QFETCH(QString, file);
    QFETCH(int, pending);
    QFETCH(int, cancelled);
    QFETCH(QString, own_iban);
    QFETCH(QStringList, rows);
    const ImportTable table = prepare_import_table(bank_fixture(file), ImportOptions{});
    QCOMPARE(table.pending_skipped, pending);
    QCOMPARE(table.cancelled_skipped, cancelled);
    QCOMPARE(table.own_iban, own_iban);
    // The head is read on its own, so it must arrive at the same own IBAN and the same header line
    // as the full table.
    const StatementHead head = read_statement_head(bank_fixture(file), ImportOptions{});
    QCOMPARE(head.own_iban, own_iban);
    QCOMPARE(head.header_line, table.header_line);

    // No account is named (std::nullopt). The skipped counts are compared again on the result,
    // since they have to survive the way from the table to the import's report.
    const ImportResult result = import_csv(bank_fixture(file), ImportOptions{}, std::nullopt);
    QCOMPARE(result.pending_skipped, pending);
    QCOMPARE(result.cancelled_skipped, cancelled);
    // Compares content and order together; expected rows stand in the order of the file, including
    // "private bank", whose dates run backwards from 11 to 7 August.
    QCOMPARE(stored_rows(), rows);
}

// The three lists of a data row run in parallel: position 0 of "fields" is what position 0 of
// "header" must be mapped to. An empty string demands that the column stays unused, so a mapping
// too many fails like a missing one.
void TestColumnRecognition::header_words_name_fields_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("row");  // one sample row, repeated below the header with a running number
    QTest::addColumn<QStringList>("fields");
    // The count matters for IBANs: the own-account case repeats its row three times and expects
    // "own", while "IBAN by its checksum" repeats its IBAN twice and keeps it as party_iban.
    QTest::addColumn<int>("repeat");  // how often the row stands below the header
    // The telling word may be part of a longer one, as "betrag" in "Transaktionsbetrag", or stand
    // in a phrase, as "Tag" in "Tag der Transaktion".
    QTest::newRow("words inside headers")
        << QStringList{"Tag der Transaktion", "Zahlungspartner", "Umsatzbeschreibung", "Transaktionsbetrag"}
        << QStringList{"01.02.2026", "Laden", "Einkauf", "-1,00"}
        << QStringList{"booking_date", "party_name", "purpose", "amount"} << 2;
    QTest::newRow("sender or recipient") << QStringList{"Datum", "Sender / Empfänger", "Betrag"}
                                         << QStringList{"01.02.2026", "Anna", "-1,00"}
                                         << QStringList{"booking_date", "party_name", "amount"} << 2;
    // Two party words: the longer, more telling one wins.
    QTest::newRow("merchant name beside recipient") << QStringList{"Datum", "Sender", "Händlername", "Betrag"}
                                                    << QStringList{"01.02.2026", "Anna", "Laden", "-1,00"}
                                                    << QStringList{"booking_date", "", "party_name", "amount"} << 2;
    // "Datum" and "Zweck" are equally strong: the cells decide.
    QTest::newRow("equal words, date cells")
        << QStringList{"Datum / Zweck", "Beschreibung", "Betrag"} << QStringList{"01.02.2026", "x", "-1,00"}
        << QStringList{"booking_date", "purpose", "amount"} << 2;
    // The same header "Datum / Zweck" as in the case before, now over words: it becomes the
    // purpose, and "Buchungstag" supplies the date. The two cases belong together, since either
    // alone would also pass if one of the words simply took precedence.
    QTest::newRow("equal words, text cells")
        << QStringList{"Buchungstag", "Datum / Zweck", "Betrag"} << QStringList{"01.02.2026", "Miete", "-1,00"}
        << QStringList{"booking_date", "purpose", "amount"} << 2;
    // The header's word says amount, the cells are words: no amount column.
    // (A known name such as "Betrag" stays, and a bad cell refuses the file naming its row.)
    QTest::newRow("amount over words") << QStringList{"Datum", "Transaktionsbetrag", "Verwendungszweck", "Umsatz"}
                                       << QStringList{"01.02.2026", "hoch", "Miete", "-1,00"}
                                       << QStringList{"booking_date", "", "purpose", "amount"} << 2;
    // An IBAN header over names is no IBAN; over a checked IBAN it is.
    QTest::newRow("IBAN by its checksum")
        << QStringList{"Datum", "IBAN Empfänger", "Empfänger-IBAN", "Betrag", "Beschreibung"}
        << QStringList{"01.02.2026", "Anna", "DE89 3704 0044 0532 0130 00", "-1,00", "x"}
        << QStringList{"booking_date", "", "party_iban", "amount", "purpose"} << 2;
    // Both name the booking date; the known name takes it, the other stays unused.
    QTest::newRow("two headers for one field")
        << QStringList{"Datum", "Kaufdatum", "Betrag", "Text"} << QStringList{"01.02.2026", "31.01.2026", "-1,00", "x"}
        << QStringList{"booking_date", "", "amount", "purpose"} << 2;
    // "Type" must not compete with "Description" for the purpose: the description takes it, and
    // the type goes to the booking text. "State" is a status column, which field_of() reads from
    // its own column number.
    QTest::newRow("transaction type beside a description")
        << QStringList{"Date", "Description", "Type", "Amount", "State"}
        << QStringList{"2026-02-01", "Coffee", "CARD_PAYMENT", "-1.00", "COMPLETED"}
        << QStringList{"booking_date", "purpose", "booking_text", "amount", "status"} << 2;
    // The same IBAN on every row is the account's own, never the counterparty's.
    QTest::newRow("own account on every row") << QStringList{"Buchungstag", "Kontonummer", "Empfänger", "Betrag"}
                                              << QStringList{"01.02.2026", "DE75512108001245126199", "Laden", "-1,00"}
                                              << QStringList{"booking_date", "own", "party_name", "amount"} << 3;
    // The credit column is recognised by its header although its sample cells are empty, as
    // happens when a short file holds nothing but charges. The partly masked card number is mapped
    // to nothing.
    QTest::newRow("debit and credit words")
        << QStringList{"Datum", "Beschreibung", "Belastung", "Gutschrift", "Kartennummer"}
        << QStringList{"01.02.2026", "x", "1,00", "", "4871 **** 1234"}
        << QStringList{"booking_date", "purpose", "debit", "credit", ""} << 2;
    // Each of the last three headers is left unused although two of them contain a word that names
    // a field elsewhere: "Betrag (Fremdwährung)" must not displace the plain amount, and
    // "Empfänger E-Mail-Adresse" must not become the party.
    QTest::newRow("ruled-out words")
        << QStringList{"Datum", "Name", "Betrag", "Betrag (Fremdwährung)", "Gebühr", "Empfänger E-Mail-Adresse"}
        << QStringList{"01.02.2026", "Laden", "-1,00", "-1,10", "0,00", "laden@example.com"}
        << QStringList{"booking_date", "party_name", "amount", "", "", ""} << 2;
}

// Calls map_header() directly with a made-up sample, so no file reading, encoding or header search
// plays a part in the outcome.
void TestColumnRecognition::header_words_name_fields() {
    QFETCH(QStringList, header);
    QFETCH(QStringList, row);
    QFETCH(QStringList, fields);
    QFETCH(int, repeat);
    std::vector<QStringList> sample;
    for (int i = 0; i < repeat; ++i) {
        QStringList cells = row;
        // Texts differ per row (a counterparty is not one value everywhere); numbers, dates and IBANs stay.
        for (QString& cell : cells) {
            // With two repeats "Laden" becomes "Laden0" and "Laden1", while "-1,00" and
            // "01.02.2026" do not start with a letter and stay. A valid IBAN does start with
            // letters and has to be exempted by name: a digit appended to it would break its
            // checksum and make it different on each row, so the own-account case could not work.
            // Empty cells are tested first because front() needs at least one character.
            if (!cell.isEmpty() && cell.front().isLetter() && !is_valid_iban(cell) && !cell.contains(u'*')) {
                cell += QString::number(i);
            }
        }
        sample.push_back(cells);
    }
    const HeaderMapping m = map_header(header, sample);
    QStringList got;
    // Walks over the header and not over the mapping, so columns that got no field are listed too,
    // as empty strings.
    for (int c = 0; c < header.size(); ++c) got.append(field_of(m, c));
    QCOMPARE(got, fields);
}

// The standard's check moves the first four characters to the end, writes letters as numbers and
// demands remainder 1 when dividing by 97. In "one digit off" the changed digit then stands six
// places before the end, which adds 1000000, or 27 modulo 97: the remainder becomes 28 and the
// IBAN is refused. Blanks and lower case must make no difference.
void TestColumnRecognition::iban_checksum_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("German") << "DE89370400440532013000" << true;
    QTest::newRow("with blanks, lower case") << "de89 3704 0044 0532 0130 00" << true;
    QTest::newRow("one digit off") << "DE89370400440532013001" << false;
    QTest::newRow("too short") << "DE8937040044" << false;
    QTest::newRow("a name") << "Anna Beispiel" << false;
}

void TestColumnRecognition::iban_checksum() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(is_valid_iban(text), valid);
}

void TestColumnRecognition::header_is_the_record_that_maps_most() {
    // The first record names a date, an amount and a description too, but the
    // one below it names more: that one is the header.
    const QByteArray bytes(
        "Buchungstag;Betrag;Verwendungszweck\n"
        "Buchungstag;Valutadatum;Empfänger;Verwendungszweck;Betrag;Waehrung\n"
        "01.02.2026;02.02.2026;Laden;Einkauf;-1,00;EUR\n");
    const ImportTable table = read_csv_bytes(bytes, ImportOptions{});
    // Header lines count from 1, so 2 is the second record. It names six columns against three in
    // the first.
    QCOMPARE(table.header_line, 2);
    // The passed-over first record must not turn up as a booking; one row is left.
    QCOMPARE(table.row_count(), 1);
    QCOMPARE(table.cell(0, QStringLiteral("party_name")), QStringLiteral("Laden"));
    QCOMPARE(table.cell(0, QStringLiteral("value_date")), QStringLiteral("02.02.2026"));
}

void TestColumnRecognition::assignment_opens_on_the_table_with_best_guesses() {
    // The preamble has the most frequent width; the table below names two
    // fields but no amount. The step opens on the table.
    const QByteArray bytes(
        "Konto;Girokonto;\nZeitraum;Februar;\nStand;05.02.2026;\nInhaber;Max Beispiel;\n\n"
        "Datum;Empfänger;Summe;Info\n01.02.2026;Laden;-1,00;x\n02.02.2026;Bahn;-2,50;y\n");
    // Declared outside the try block because the sample is needed after the exception that carries
    // it is gone.
    AssignmentSample sample;
    try {
        // An empty AssignmentLookup has no stored assignment to offer, so the reader must throw
        // ColumnAssignmentNeeded. Returning normally would mean it had settled for a table without
        // an amount.
        read_csv_bytes(bytes, ImportOptions{}, AssignmentLookup());
        QFAIL("no assignment step");
    } catch (const ColumnAssignmentNeeded& e) {
        sample = e.sample();
    }
    QCOMPARE(sample.header_line, 6);
    QCOMPARE(sample.header, QStringList({"Datum", "Empfänger", "Summe", "Info"}));
    // The suggestion has one entry per column of the sample. "Summe" and "Info" are offered
    // without a guess, and the assignment chosen below fills exactly these two.
    QCOMPARE(sample.suggestion.fields, QStringList({"booking_date", "party_name", "", ""}));
    QCOMPARE(int(sample.rows.size()), 2);
    const ColumnAssignment chosen{{"booking_date", "party_name", "amount", "purpose"}};
    // Answers just for the key of the sample from the first reading. The second reading passes
    // only if it derives the same key from the same bytes, which is what lets a stored assignment
    // be found again; with another key it would get nullopt.
    const ImportTable table = read_csv_bytes(bytes, ImportOptions{}, [&](const QString& key) {
        return key == sample.key ? std::optional(chosen) : std::nullopt;
    });
    QCOMPARE(table.row_count(), 2);
    QCOMPARE(table.cell(1, QStringLiteral("amount")), QStringLiteral("-2,50"));
    QCOMPARE(table.cell(1, QStringLiteral("party_name")), QStringLiteral("Bahn"));
}

// Expected amounts are joined with semicolons in file order. In the first case the sign turns for
// the whole column: the charge 12,50 is stored as -12.50 and the refund -20,00 as 20.00.
void TestColumnRecognition::signs_decided_per_column_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("amounts");
    // A card statement's charges as positive numbers; a refund written negative.
    QTest::newRow("lone charge column") << QByteArray(
                                               "Datum;Beschreibung;Belastung\n01.02.2026;Laden;12,50\n"
                                               "02.02.2026;Erstattung;-20,00\n")
                                        << "-12.50;20.00";
    // The amounts carry no sign at all; the word in the neighbouring column supplies it, so 5.00
    // with "Debit" is stored as -5.00 and 7.00 with "Credit" stays positive.
    QTest::newRow("debit/credit words") << QByteArray(
                                               "Date,Description,Amount,Debit/Credit\n2026-02-01,Shop,5.00,Debit\n"
                                               "2026-02-02,Refund,7.00,Credit\n")
                                        << "-5.00;7.00";
    // The same rule with German words: "Soll" makes 5,00 negative, "Haben" leaves 7,00 positive.
    QTest::newRow("German marks") << QByteArray(
                                         "Datum;Text;Betrag;Kennzeichen\n01.02.2026;a;5,00;Soll\n"
                                         "02.02.2026;b;7,00;Haben\n")
                                  << "-5.00;7.00";
}

// Goes through a real import and reads the amounts back from the database, so the sign is checked
// as it is stored and not as the table shows it.
void TestColumnRecognition::signs_decided_per_column() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, amounts);
    const QString file = folder_->temp_path(QStringLiteral("vorzeichen.csv"));
    test_support::write_file(file, bytes);
    import_csv(file, ImportOptions{}, std::nullopt);
    QStringList got;
    for (const database::Row& r : database::fetch_all(QStringLiteral("SELECT amount FROM transactions ORDER BY id"))) {
        got.append(QString::number(r.value("amount").toDouble(), 'f', 2));
    }
    QCOMPARE(got.join(QLatin1Char(';')), amounts);
}

void TestColumnRecognition::headerless_rows_with_field_words_stay_rows() {
    // Cells that happen to be field words ("Gutschrift", "Konto") beside a date are a booking.
    const QByteArray bytes(
        "01.02.2026;Lastschrift;Laden;-1,00\n02.02.2026;Gutschrift;Konto;5,00\n"
        "03.02.2026;Lastschrift;Bahn;-2,00\n");
    try {
        read_csv_bytes(bytes, ImportOptions{}, AssignmentLookup());
        QFAIL("no assignment step");
    } catch (const ColumnAssignmentNeeded& e) {
        QCOMPARE(e.sample().header_line, 0);
        QCOMPARE(int(e.sample().rows.size()), 3);
    }
}

// The dates are the column of one file and are judged together: one cell can settle how its
// neighbours are read. "03/04/2026" is stored as 3 April or as 4 March depending on the other
// cell.
void TestColumnRecognition::date_order_per_column_data() {
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("stored");  // or the start of the refusal
    // No part is greater than 12, so nothing proves either order and the day is taken first:
    // "05/06/2026" is 5 June.
    QTest::newRow("undecided: German day first")
        << QStringList{"03/04/2026", "05/06/2026"} << QStringList{"2026-04-03", "2026-06-05"};
    QTest::newRow("day first proven") << QStringList{"03/04/2026", "13/04/2026"}
                                      << QStringList{"2026-04-03", "2026-04-13"};
    // 13 cannot be a month, so "04/13/2026" proves month first, and "03/04/2026" above it becomes
    // 4 March although it is readable both ways.
    QTest::newRow("month first proven") << QStringList{"03/04/2026", "04/13/2026"}
                                        << QStringList{"2026-03-04", "2026-04-13"};
    QTest::newRow("one-digit parts") << QStringList{"1/05/2026", "3/4/2026"} << QStringList{"2026-05-01", "2026-04-03"};
    // Dashes follow the same rule as slashes: 13 proves day first, and the year 26 is read as
    // 2026.
    QTest::newRow("dashes, two-digit year")
        << QStringList{"03-04-26", "13-04-26"} << QStringList{"2026-04-03", "2026-04-13"};
    QTest::newRow("dots and ISO stay as they are")
        << QStringList{"03.04.2026", "2026-04-13"} << QStringList{"2026-04-03", "2026-04-13"};
    QTest::newRow("both orders refused")
        << QStringList{"13/01/2026", "02/02/2026", "01/13/2026"}
        << QStringList{
               "Die Daten der Spalte „Datum“ lassen sich nicht einheitlich lesen: Zeile 2 („13/01/2026“) und "
               "Zeile 4 („01/13/2026“)"};
}

void TestColumnRecognition::date_order_per_column() {
    QFETCH(QStringList, dates);
    QFETCH(QStringList, stored);
    QByteArray bytes("Datum;Verwendungszweck;Betrag\n");
    for (int i = 0; i < dates.size(); ++i)
        bytes += dates[i].toUtf8() + ";Einkauf " + QByteArray::number(i) + ";-1,00\n";
    const QString file = folder_->temp_path(QStringLiteral("daten.csv"));
    test_support::write_file(file, bytes);
    // A data row that expects a refusal holds a single text starting with "Die Daten"; other rows
    // hold one ISO date per booking. A changed wording of the message has to be changed here too,
    // or the refusal case would run into the normal import below.
    if (stored.size() == 1 && stored.front().startsWith(QStringLiteral("Die Daten"))) {
        // Counted before the attempt, so the comparison after it shows that a refused file leaves
        // the number of rows in the tables as it was.
        const auto before = test_support::table_counts();
        const QString got = friendly_message([&] { import_csv(file, ImportOptions{}, std::nullopt); });
        // The data row holds just the beginning of the message, so what follows the two named rows
        // is not checked.
        QVERIFY2(got.startsWith(stored.front()), qPrintable(got));
        QCOMPARE(test_support::table_counts(), before);
        return;
    }
    import_csv(file, ImportOptions{}, std::nullopt);
    QStringList got;
    for (const database::Row& r :
         database::fetch_all(QStringLiteral("SELECT booking_date FROM transactions ORDER BY id"))) {
        got.append(r.value("booking_date").toString());
    }
    QCOMPARE(got, stored);
}

// The category is taken over only when the header is exactly the program's own. "Datum" in place
// of "Buchungstag" is enough to make it a foreign file, and so is the additional column
// "Umsatzart" after four matching ones.
void TestColumnRecognition::category_column_assigns_only_in_own_files_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("assigns");
    QTest::newRow("the program's own columns") << QByteArray("Buchungstag;Verwendungszweck;Betrag;Kategorie") << true;
    QTest::newRow("a bank's export") << QByteArray("Datum;Verwendungszweck;Betrag;Kategorie") << false;
    QTest::newRow("own columns and one more")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag;Kategorie;Umsatzart") << false;
}

void TestColumnRecognition::category_column_assigns_only_in_own_files() {
    QFETCH(QByteArray, header);
    QFETCH(bool, assigns);
    QByteArray bytes = header + "\n01.02.2026;Einkauf;-1,00;Lebensmittel";
    // Four semicolons mean five columns, which is the case with "Umsatzart"; its row needs a fifth
    // cell to match the header.
    if (header.count(';') == 4) bytes += ";Lastschrift";
    bytes += "\n";
    const QString file = folder_->temp_path(QStringLiteral("kategorie.csv"));
    test_support::write_file(file, bytes);
    import_csv(file, ImportOptions{}, std::nullopt);
    // The LEFT JOIN keeps a booking without a category, whose name then comes back as NULL. An
    // inner join would return no row in that case and could not be told from a failed import.
    const std::optional<database::Row> row = database::fetch_one(
        QStringLiteral("SELECT c.name AS name FROM transactions t LEFT JOIN categories c ON c.id = t.category_id"));
    QVERIFY(row.has_value());
    // Compares both ways: the category must be set where "assigns" is true and must not be
    // "Lebensmittel" where it is false.
    QCOMPARE(row->value("name").toString() == QLatin1String("Lebensmittel"), assigns);
}

// The encoding travels through the table as an int and is cast back in the test. Without a byte
// order mark the order has to come from the text itself: "B" is stored as 42 00 in little endian
// and as 00 42 in big endian.
void TestColumnRecognition::utf16_in_every_form_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::newRow("LE with BOM") << int(QStringConverter::Utf16LE) << true;
    QTest::newRow("LE without BOM") << int(QStringConverter::Utf16LE) << false;
    QTest::newRow("BE with BOM") << int(QStringConverter::Utf16BE) << true;
    QTest::newRow("BE without BOM") << int(QStringConverter::Utf16BE) << false;
}

void TestColumnRecognition::utf16_in_every_form() {
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    const QString text = QStringLiteral(
        "Buchungstag;Empfänger;Verwendungszweck;Betrag\r\n"
        "01.07.2025;Bäckerei Körner;Frühstück;-6,40\r\n");
    const QByteArray bytes = encoded(text, QStringConverter::Encoding(encoding), bom);
    const ImportTable table = read_csv_bytes(bytes, ImportOptions{});
    // One name covers both byte orders, with or without the mark, so the reported encoding does
    // not tell them apart.
    QCOMPARE(table.detected_encoding, QStringLiteral("utf-16"));
    QCOMPARE(table.row_count(), 1);
    QCOMPARE(table.cell(0, QStringLiteral("party_name")), QStringLiteral("Bäckerei Körner"));
    QCOMPARE(table.cell(0, QStringLiteral("purpose")), QStringLiteral("Frühstück"));
    // Chosen in the options dialog, it reads the same.
    ImportOptions options;
    // The chosen name carries no byte order either, so the order must still be worked out from the
    // bytes.
    options.encoding = QStringLiteral("utf-16");
    QCOMPARE(read_csv_bytes(bytes, options).cell(0, QStringLiteral("party_name")), QStringLiteral("Bäckerei Körner"));
    QCOMPARE(label_for(ENCODING_LABELS, QStringLiteral("utf-16")), QStringLiteral("UTF-16"));
}

void TestColumnRecognition::utf16_cut_inside_a_character_refused() {
    QByteArray bytes = encoded(QStringLiteral("Buchungstag;Verwendungszweck;Betrag\r\n01.07.2025;x;-6,40\r\n"),
                               QStringConverter::Utf16LE, true);
    // The text ends in a line feed, stored as 0A 00 in little endian. Cutting off the last byte
    // leaves half a character and an odd number of bytes, as in a download that broke off.
    bytes.chop(1);
    const QString file = folder_->temp_path(QStringLiteral("halb.csv"));
    test_support::write_file(file, bytes);
    const QString got = friendly_message([&] { import_csv(file, ImportOptions{}, std::nullopt); });
    QCOMPARE(got, QStringLiteral("Die Datei ist im Zeichensatz UTF-16 gespeichert, endet aber mitten in einem Zeichen. "
                                 "Vermutlich ist sie unvollständig."));
}

void TestColumnRecognition::pending_only_file_says_so() {
    const QString file = folder_->temp_path(QStringLiteral("vorgemerkt.csv"));
    QByteArray bytes("Datum;Beschreibung;Betrag;Status\n");
    // Builds four rows dated 1 to 4 February with differing texts, each marked "ausstehend". With
    // all of them left out no booking remains, and the user must be told why instead of seeing an
    // import of nothing; the 4 in the message is the number of rows made here.
    for (int i = 1; i <= 4; ++i)
        bytes += "0" + QByteArray::number(i) + ".02.2026;Laden " + QByteArray::number(i) + ";-1,00;ausstehend\n";
    test_support::write_file(file, bytes);
    const QString got = friendly_message([&] { import_csv(file, ImportOptions{}, std::nullopt); });
    QCOMPARE(got,
             QStringLiteral("Die Datei enthält nur vorgemerkte Umsätze (4). Sie werden übernommen, sobald die Bank "
                            "sie bucht."));
}

namespace {

const QByteArray TWO_BAD_ROWS(
    "Buchungstag;Verwendungszweck;Betrag\n01.02.2026;a;-1,00\n02.02.2026;b;viel\n"
    "31.02.2026;c;-3,00\n04.02.2026;d;-4,00\n");

}  // namespace

// Follows the user's way through one file: the preview lists the bad rows, a plain import refuses
// the file, and an import with consent stores the rest.
void TestColumnRecognition::unreadable_rows_left_out_only_when_agreed() {
    const QString file = folder_->temp_path(QStringLiteral("zwei_fehler.csv"));
    test_support::write_file(file, TWO_BAD_ROWS);
    const std::vector<UnreadableRow> expected = {{3, QStringLiteral("Ungültiger Betrag: viel")},
                                                 {4, QStringLiteral("Ungültiges Datumsformat: 31.02.2026")}};
    const ImportPreviewResult preview = preview_csv(file, 20, ImportOptions{});
    QCOMPARE(preview.unreadable_rows, expected);
    QCOMPARE(preview.row_count, 2);
    const auto before = test_support::table_counts();
    // The refusal names the first bad row and stops there, whereas the preview lists both.
    QCOMPARE(friendly_message([&] { import_csv(file, ImportOptions{}, std::nullopt); }),
             QStringLiteral("Zeile 3: Ungültiger Betrag: viel"));
    QCOMPARE(test_support::table_counts(), before);
    // The closing "true" is the consent to leave unreadable rows out; the calls without it refuse
    // the same file. The result must report the same rows the preview announced, so nothing
    // disappears unmentioned.
    const ImportResult result = import_csv(file, ImportOptions{}, std::nullopt, {}, {}, true);
    QCOMPARE(result.imported_count, 2);
    QCOMPARE(result.left_out_rows, expected);
    QCOMPARE(stored_rows(), QStringList({"2026-02-01|2026-02-01|-1.00|Manuelle Buchung||Manuelle Buchung|a",
                                         "2026-02-04|2026-02-04|-4.00|Manuelle Buchung||Manuelle Buchung|d"}));
}

// Checks the same rule from the command line, where consent is given by "--skip-bad-rows". It runs
// the real program as a child process and judges it by its standard output.
void TestColumnRecognition::harness_refuses_unreadable_rows_unless_told() {
    const QString file = folder_->temp_path(QStringLiteral("zwei_fehler.csv"));
    test_support::write_file(file, TWO_BAD_ROWS);
    auto run = [&](const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the child at the test's own folder, because a separate process would otherwise
        // take the local application data of the user running the tests. The offscreen platform
        // lets it run on a machine without a display.
        env.insert(QStringLiteral("LOCALAPPDATA"), folder_->root());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SALDARIUM_BENCH_EXE), args);
        // Waits up to five minutes; false also comes back when the program could not be started.
        // QFAIL cannot be used here, since it expands to a bare "return" and this lambda returns a
        // list.
        if (!process.waitForFinished(300000)) qFatal("bench did not finish");
        // Trimming removes the line break at the end, which would otherwise add an empty entry to
        // the list and upset the count of lines below.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    };
    QCOMPARE(run({QStringLiteral("import"), file}), QStringList({"refused: Zeile 3: Ungültiger Betrag: viel"}));
    const QStringList out = run({QStringLiteral("import"), file, QStringLiteral("--skip-bad-rows")});
    QCOMPARE(out.size(), 3);
    // One summary line and one line per row left out make three. Just the start of the summary is
    // compared, while the lines after it must match in full.
    QVERIFY2(out[0].startsWith(QStringLiteral("imported rows=2 imported=2")), qPrintable(out[0]));
    QCOMPARE(out.mid(1), QStringList({"left out: Zeile 3: Ungültiger Betrag: viel",
                                      "left out: Zeile 4: Ungültiges Datumsformat: 31.02.2026"}));
}

void TestColumnRecognition::empty_amount_is_no_zero_booking() {
    // The credit stands in a column the assignment left unused.
    const QByteArray bytes("01.02.2026;Laden;-1,00;\n02.02.2026;Gehalt;;2500,00\n03.02.2026;Bahn;-2,00;\n");
    // Gives the same assignment whatever key is asked for, so the file without a header is read
    // without an assignment step. The empty fourth entry leaves the column with 2500,00 unused.
    const ImportTable table = read_csv_bytes(bytes, ImportOptions{}, [](const QString&) {
        return std::optional(ColumnAssignment{{"booking_date", "purpose", "amount", ""}});
    });
    QCOMPARE(table.row_count(), 2);
    QCOMPARE(table.unreadable_rows, std::vector<UnreadableRow>({{2, QStringLiteral("Der Betrag fehlt.")}}));
}

// The two inputs differ only in the three bytes of the UTF-8 byte order mark, and the reported
// name tells them apart.
void TestColumnRecognition::encoding_reported_as_used() {
    const QByteArray rows("Buchungstag;Verwendungszweck;Betrag\n01.02.2026;x;-1,00\n");
    QCOMPARE(read_csv_bytes(rows, ImportOptions{}).detected_encoding, QStringLiteral("utf-8"));
    QCOMPARE(read_csv_bytes("\xEF\xBB\xBF" + rows, ImportOptions{}).detected_encoding, QStringLiteral("utf-8-sig"));
}

// Supplies main() for the test program. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header, and the generated code needs the
// full class above it.
QTEST_MAIN(TestColumnRecognition)
#include "test_column_recognition.moc"
