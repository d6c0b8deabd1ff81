// Real bank exports, one fixture per layout: header found below the preamble,
// balance lines and pending rows left out, amounts signed, the bank's own
// category ignored; bad input refused with its row named.
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "support/friendly_errors.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

using import_errors::friendly_message;

// Takes a name relative to the banks folder of the fixtures.
QString bank_fixture(const QString& name) { return test_support::fixture_path(QStringLiteral("banks/") + name); }

// booking|value|amount|party|iban|purpose|currency, as stored.
QString stored_row(const database::Row& r) {
    // Amounts are written with two decimals, so doubles are compared as text: 1284 becomes
    // "1284.00". A NULL column turns into an empty text, which is why rows without a party IBAN
    // show "||".
    return QStringList{r.value("booking_date").toString(),
                       r.value("value_date").toString(),
                       QString::number(r.value("amount").toDouble(), 'f', 2),
                       r.value("party_name").toString(),
                       r.value("party_iban").toString(),
                       r.value("purpose").toString(),
                       r.value("currency").toString()}
        .join(QLatin1Char('|'));
}

}  // namespace

// Runs files through the import in steps that can be checked singly: reading gives an ImportTable,
// RecordColumns picks the cells of a row by field, and build_transaction_record turns them into a
// typed record. Other cases go through import_csv and look at the database afterwards. Amounts,
// dates and line numbers in the expectations are worked out from the input shown beside them or
// held in the fixtures.
class TestBankLayouts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layouts_import_with_default_options_data();
    void layouts_import_with_default_options();
    void cooperative_json_and_hash_unchanged();
    void header_names_normalised_data();
    void header_names_normalised();
    void decimal_separator_per_column_data();
    void decimal_separator_per_column();
    void signed_amounts_data();
    void signed_amounts();
    void bad_input_refused_data();
    void bad_input_refused();
    void non_regular_files_refused();
    void headerless_file_needs_assignment_then_reads();

private:
    // Made in init and dropped in cleanup, so it is set whenever a test body runs.
    std::unique_ptr<test_support::DataFolder> folder_;
};

// Qt Test calls this before each data row as well as before each plain function. Every row
// therefore imports into an empty database and cannot meet bookings stored by the row before it.
// The clock is fixed so that nothing taken from appclock depends on the day of the run.
void TestBankLayouts::init() {
    folder_ = std::make_unique<test_support::DataFolder>();
    appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 15, 30)));
}

// Also runs after a failed test, so neither the fixed clock nor the folder reaches the next one.
void TestBankLayouts::cleanup() {
    appclock::reset();
    folder_.reset();
}

// Header lines count from 1, so 1 means no preamble and 14 means thirteen lines above the header.
// The pending number is how many rows the reader left out, and these do not appear among the
// expected rows. An empty own_iban means the file yields none.
void TestBankLayouts::layouts_import_with_default_options_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("header_line");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("own_iban");
    QTest::addColumn<QStringList>("rows");  // in file order
    // The third booking has a value date one day before its booking date, so the two columns
    // cannot be swapped unnoticed. Its purpose contains a semicolon that must survive as text, and
    // its two adjacent string literals form one row, which makes four rows in all.
    QTest::newRow("cooperative, older")
        << "coop_old.csv"
        << "Genossenschaftsbank" << 1 << 0 << "DE27100777770209299700"
        << QStringList{
               "2025-01-02|2025-01-02|-52.93|Bäckerei Körner GmbH|DE02120300000000202051|Brötchen und Kaffee|EUR",
               "2025-01-03|2025-01-03|1284.00|Muster AG|DE89370400440532013000|Gehalt Januar 2025|EUR",
               "2025-01-05|2025-01-04|-85.00|Stadtwerke Musterstadt|DE44500105175407324931|Abschlag Strom; Kundennr. "
               "4711|EUR",
               "2025-01-06|2025-01-06|28764.28|Sparplan Depot|DE12500105170648489890|Sparrate|EUR"};
    QTest::newRow("cooperative, newer")
        << "coop_new.csv"
        << "Genossenschaftsbank" << 1 << 0 << "DE27100777770209299700"
        << QStringList{"2025-02-10|2025-02-10|-7.49|Getränkemarkt Süd|DE02120300000000202051|Kiste Wasser|EUR",
                       "2025-02-11|2025-02-12|255.00|Familienkasse|DE89370400440532013000|Kindergeld Februar|EUR",
                       "2025-02-12|2025-02-12|-850.00|Hausverwaltung Weiß|DE44500105175407324931|Miete Februar|EUR"};
    // The first two bookings share date and amount and differ in party, IBAN and purpose. Both
    // must be stored; treating them as duplicates would make the imported count 3 instead of 4.
    QTest::newRow("savings bank CAMT")
        << "sparkasse_camt.csv"
        << "Sparkasse (CSV-CAMT)" << 1 << 1 << "DE91100000000123456789"
        << QStringList{
               "2025-03-03|2025-03-03|-25.00|Lena Beispiel|DE02120300000000202051|Taschengeld Lena|EUR",
               "2025-03-03|2025-03-03|-25.00|Jonas Beispiel|DE89370400440532013000|Taschengeld|EUR",
               "2025-03-04|2025-03-04|-12.50|TSV Musterdorf e.V.|DE44500105175407324931|Beitrag Sportverein März|EUR",
               "2025-03-05|2025-03-05|1020.00|Müller, Jörg|DE12500105170648489890|Rückzahlung Grillfest|EUR"};
    QTest::newRow("savings bank MT940")
        << "sparkasse_mt940.csv"
        << "Sparkasse (CSV-MT940)" << 1 << 1 << "DE91100000000123456789"
        << QStringList{"2025-04-07|2025-04-07|-19.99|Funk & Netz GmbH|DE44500105175407324931|Mobilfunk April|EUR",
                       "2025-04-08|2025-04-08|450.00|Grün & Söhne|DE89370400440532013000|Rechnung 2025-17|EUR",
                       "2025-04-09|2025-04-09|-30.00|Tierheim Musterstadt|DE02120300000000202051|Spende Tierheim|EUR"};
    // The bookings run from newest to oldest, and the expected ids follow that order: the import
    // keeps the order of the file and does not sort by date.
    QTest::newRow("DKB since 2023")
        << "dkb_2023.csv"
        << "DKB" << 5 << 1 << "DE75120300001234567890"
        << QStringList{"2023-06-29|2023-06-29|-8.67|Café Glück|DE02120300000000202051|Kartenzahlung|EUR",
                       "2023-06-28|2023-06-28|1000.00|Oma Erna|DE89370400440532013000|Geburtstag|EUR",
                       "2023-06-27|2023-06-27|-1450.00|Autohaus Süd|DE44500105175407324931|Inspektion|EUR",
                       "2023-06-26|2023-06-26|200.00|Flohmarkt Freunde|DE12500105170648489890|Verkauf Fahrrad|EUR"};
    QTest::newRow("DKB before 2023")
        << "dkb_old.csv"
        << "DKB (bis 2022)" << 7 << 0 << "DE75120300001234567890"
        << QStringList{
               "2021-05-03|2021-05-03|-1234.56|Versicherung Fürsorge AG|DE44500105175407324931|Hausrat 2021|EUR",
               "2021-05-04|2021-05-04|2500.00|Arbeitgeber GmbH|DE89370400440532013000|Lohn Mai|EUR",
               "2021-05-05|2021-05-05|-14.95|Bücherstube|DE02120300000000202051|Roman|EUR"};
    // This layout yields no party IBAN, so the field between party and purpose stays empty in each
    // row.
    QTest::newRow("ING") << "ing.csv"
                         << "ING" << 14 << 0 << "DE10500105170123456789"
                         << QStringList{"2024-07-12|2024-07-12|-1500.00|Reisebüro Sonne||Urlaub Anzahlung|EUR",
                                        "2024-07-10|2024-07-10|500.00|Erika Beispiel||Umbuchung|EUR",
                                        "2024-07-08|2024-07-08|-12.80|Apotheke am Markt||Einkauf|EUR"};
    QTest::newRow("ING 2018") << "ing_2018.csv"
                              << "ING" << 10 << 0 << "DE10500105170123456789"
                              << QStringList{"2018-03-20|2018-03-20|-37.70|Gärtnerei Blümchen||Pflanzen|EUR",
                                             "2018-03-19|2018-03-19|-60.00|Stromanbieter||Abschlag März|EUR",
                                             "2018-03-18|2018-03-18|2100.00|Arbeitgeber GmbH||Gehalt März|EUR"};
    // No party comes out of this layout, so the stored name is the fallback "Manuelle Buchung" and
    // the details stay in the purpose. The booking over 0.00 counts as a booking and is not
    // dropped as empty.
    QTest::newRow("Commerzbank")
        << "commerzbank.csv"
        << "Commerzbank" << 1 << 0 << "DE33200411110123456700"
        << QStringList{"2024-08-14|2024-08-14|-20.00|Manuelle Buchung||Stadtbibliothek Jahresgebühr Ausweis 1234|EUR",
                       "2024-08-13|2024-08-13|2350.00|Manuelle Buchung||Müller GmbH Gehalt August|EUR",
                       "2024-08-12|2024-08-12|0.00|Manuelle Buchung||Kontoführung|EUR",
                       "2024-08-12|2024-08-12|-9.95|Manuelle Buchung||Drogerie Rossmann Einkauf|EUR"};
    QTest::newRow("Commerzbank 2018")
        << "commerzbank_2018.csv"
        << "Commerzbank (2018)" << 1 << 0 << "DE33200411110123456700"
        << QStringList{"2018-05-02|2018-05-02|-29.99|Manuelle Buchung||Telefonanbieter Rechnung Mai|EUR",
                       "2018-05-03|2018-05-03|312.00|Manuelle Buchung||Erstattung Finanzamt|EUR",
                       "2018-05-04|2018-05-04|-4.20|Manuelle Buchung||Bäcker Schmidt|EUR"};
    QTest::newRow("Deutsche Bank")
        << "deutsche_bank.csv"
        << "Deutsche Bank" << 7 << 0 << "DE28100700000123456700"
        << QStringList{"2014-11-03|2014-11-03|-180.00|Krankenkasse Gesund|DE44500105175407324931|Beitrag November|EUR",
                       "2014-11-05|2014-11-05|1150.82|Arbeitgeber GmbH|DE89370400440532013000|Gehalt November|EUR",
                       "2014-11-07|2014-11-07|-200.00|Möbelhaus|DE02120300000000202051|Regal|EUR"};
    QTest::newRow("Postbank")
        << "postbank.csv"
        << "Postbank" << 5 << 0 << "DE28100700000123456700"
        << QStringList{"2020-12-01|2020-12-01|-650.00|Vermieter Schulz|DE44500105175407324931|Miete Dezember|EUR",
                       "2020-12-02|2020-12-02|1320.50|Rentenkasse|DE89370400440532013000|Rente Dezember|EUR",
                       "2020-12-03|2020-12-03|-23.17|Lebensmittel Express|DE02120300000000202051|Einkauf|EUR"};
    // Bookings may lack both party IBAN and purpose, which leaves three bars in a row before the
    // currency.
    QTest::newRow("N26") << "n26.csv"
                         << "N26" << 1 << 0 << ""
                         << QStringList{
                                "2022-01-03|2022-01-03|-42.00|Pizzeria Napoli|||EUR",
                                "2022-01-04|2022-01-04|350.50|Anna Beispiel|DE89370400440532013000|Miete Anteil|EUR",
                                "2022-01-05|2022-01-05|-1250.99|Bookstore London|||EUR"};
    QTest::newRow("N26 English")
        << "n26_en.csv"
        << "N26 (englisch)" << 1 << 0 << ""
        << QStringList{"2023-09-01|2023-09-01|-29.90|Fitnessstudio|DE44500105175407324931|Beitrag September|EUR",
                       "2023-09-02|2023-09-03|45.00|Jana Beispiel|DE89370400440532013000|Konzertkarten|EUR",
                       "2023-09-04|2023-09-04|-3.80|Café am Eck|||EUR"};
}

void TestBankLayouts::layouts_import_with_default_options() {
    QFETCH(QString, file);
    QFETCH(QString, layout);
    QFETCH(int, header_line);
    QFETCH(int, pending);
    QFETCH(QString, own_iban);
    QFETCH(QStringList, rows);
    // Default options name no bank, so the layout has to be recognised from the file's contents.
    const ImportTable table = prepare_import_table(bank_fixture(file), ImportOptions{});
    QCOMPARE(table.layout_name, layout);
    QCOMPARE(table.header_line, header_line);
    QCOMPARE(table.pending_skipped, pending);
    QCOMPARE(table.own_iban, own_iban);
    // The quick look at the first records agrees with the whole reading.
    const StatementHead head = read_statement_head(bank_fixture(file), ImportOptions{});
    QCOMPARE(head.layout_name, layout);
    QCOMPARE(head.own_iban, own_iban);

    // Rules decide; the bank's "Kategorie" column assigns nothing.
    const qint64 food = database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = 'Lebensmittel'"))
                            ->at(0)
                            .toLongLong();
    const ImportResult result = import_csv(bank_fixture(file), ImportOptions{}, std::nullopt);
    // Equality shows that no booking was skipped, and that pending rows and balance lines were not
    // counted as imported.
    QCOMPARE(result.imported_count, int(rows.size()));
    QStringList got;
    for (const database::Row& r : database::fetch_all(QStringLiteral(
             "SELECT booking_date, value_date, amount, party_name, party_iban, purpose, currency, category_id "
             "FROM transactions ORDER BY id"))) {
        // Ordering by id gives the order of insertion, which lets the list be compared with the
        // file order directly.
        got.append(stored_row(r));
        // A booking may stay without a category or receive one from a rule. Only the category
        // "Lebensmittel" is ruled out, and its id is looked up beforehand, so the database must
        // already contain that category.
        QVERIFY(r.value("category_id").isNull() || r.value("category_id").toLongLong() != food);
    }
    QCOMPARE(got, rows);
}

void TestBankLayouts::cooperative_json_and_hash_unchanged() {
    // Each line of the golden file holds file name, duplicate hash and JSON, separated by tabs.
    // Empty parts are skipped so that the newline at the end adds no entry.
    const QStringList golden = QString::fromUtf8(test_support::read_file(bank_fixture("coop_golden.tsv")))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList got;
    // The order of the names matters: the golden lines are compared one by one, with the older
    // export first.
    for (const char* name : {"coop_old.csv", "coop_new.csv"}) {
        const ImportTable table = prepare_import_table(bank_fixture(QString::fromLatin1(name)), ImportOptions{});
        const RecordColumns columns(table);
        for (const QStringList& row : table.rows) {
            const TransactionRecord r = build_transaction_record(columns.cells(row), ImportOptions{});
            QByteArray json;
            append_transaction_record_json_utf8(json, r);
            // The JSON is produced by two functions, one appending UTF-8 bytes and one returning a
            // QString. They must agree to the character, so a change to one has to be made in the
            // other.
            QCOMPARE(QString::fromUtf8(json), transaction_record_json(r));
            // Passing the three texts in one arg call replaces the markers in a single pass. With
            // chained calls, a "%2" inside a booking text would be taken for a marker.
            got.append(QStringLiteral("%1\t%2\t%3")
                           .arg(QString::fromLatin1(name), compute_duplicate_hash(r), transaction_record_json(r)));
        }
    }
    QCOMPARE(got, golden);
}

// The rows show the reductions that let differently written headers meet in one key: letters are
// lowered, umlauts spelled out, endings such as "*in" and "*r" dropped, and a currency mark after
// the name removed. " Betrag  (EUR) " and "Betrag (€)" both end as "betrag". Blanks around a slash
// go, but the slash itself stays.
void TestBankLayouts::header_names_normalised_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("gender forms") << "Zahlungsempfänger*in"
                                  << "zahlungsempfaenger";
    QTest::newRow("gender r") << "Zahlungspflichtige*r"
                              << "zahlungspflichtige";
    QTest::newRow("euro sign") << "Betrag (€)"
                               << "betrag";
    QTest::newRow("EUR") << " Betrag  (EUR) "
                         << "betrag";
    QTest::newRow("in EUR") << "Umsatz in EUR"
                            << "umsatz";
    QTest::newRow("slash blanks") << "Begünstigter / Auftraggeber"
                                  << "beguenstigter/auftraggeber";
    QTest::newRow("sharp s and case") << "GRÖSSE"
                                      << "groesse";
    QTest::newRow("trailing blank") << "Mandatsreferenz "
                                    << "mandatsreferenz";
}

void TestBankLayouts::header_names_normalised() {
    QFETCH(QString, header);
    QFETCH(QString, normalised);
    QCOMPARE(normalize_header_text(header), normalised);
}

// The meaning of a point is decided for the whole column, not for each cell. Beside "-8,67" the
// comma is the decimal sign, so "-1.450" is -1450. Points alone with three digits after each are
// read as thousands too. One cell such as "-42.0" makes points decimal, and then "1.500" is 1.50.
// A point that occurs twice in a number can only separate thousands.
void TestBankLayouts::decimal_separator_per_column_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("expected");  // amounts, ";"-joined, or the message start
    QTest::newRow("points are thousands beside commas")
        << QStringList{"-8,67", "-1.450", "200"} << "-8.67;-1450.00;200.00";
    QTest::newRow("points only, three digits: German") << QStringList{"-1.450", "2.000"} << "-1450.00;2000.00";
    QTest::newRow("points as decimals") << QStringList{"-42.0", "1.500"} << "-42.00;1.50";
    QTest::newRow("repeated points") << QStringList{"1.234.567", "3,5"} << "1234567.00;3.50";
    QTest::newRow("both styles") << QStringList{"1,5", "2.5"} << "Zeile 3: Die Beträge der Spalte „Betrag“";
}

void TestBankLayouts::decimal_separator_per_column() {
    QFETCH(QStringList, cells);
    QFETCH(QString, expected);
    QByteArray bytes = "Buchungstag;Verwendungszweck;Betrag\n";
    for (const QString& cell : cells) bytes += "01.02.2026;x;" + cell.toUtf8() + "\n";
    QStringList got;
    // Reading and building both run inside the call, so a refusal is caught whichever of the two
    // raises it.
    const QString message = friendly_message([&] {
        const ImportTable table = read_csv_bytes(bytes, ImportOptions{});
        const RecordColumns columns(table);
        for (const QStringList& row : table.rows) {
            got.append(QString::number(build_transaction_record(columns.cells(row), ImportOptions{}).amount, 'f', 2));
        }
    });
    // The expected text serves both outcomes. An unexpected error does not begin with the amounts,
    // and a missing error leaves amounts that differ from the message, so either mismatch fails
    // the test.
    if (message != QLatin1String("<no error>"))
        QVERIFY2(message.startsWith(expected), qPrintable(message));
    else
        QCOMPARE(got.join(QLatin1Char(';')), expected);
}

void TestBankLayouts::signed_amounts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("assignment");  // for a headerless file: its fields, ";"-joined
    QTest::addColumn<QString>("amounts");
    // S makes 12,50 negative and H leaves 1.000,00 positive. The last booking is already negative
    // and marked with a small s: it stays -3.00, so the flag sets the sign and does not flip it.
    QTest::newRow("S/H flag") << QByteArray(
                                     "Buchungstag;Verwendungszweck;Umsatz;Soll/Haben\n01.02.2026;a;12,50;S\n"
                                     "02.02.2026;b;1.000,00;H\n03.02.2026;c;-3,00;s\n")
                              << ""
                              << "-12.50;1000.00;-3.00";
    // An empty amount sends the reader to the debit and credit columns. A debit of "-1.450" stays
    // negative instead of turning positive, and 20,5 in the credit column becomes 20.50. Where the
    // amount is filled and the pair is empty, as in the third booking, the amount counts.
    QTest::newRow("debit/credit pair, amount empty")
        << QByteArray(
               "Buchungstag;Verwendungszweck;Betrag;Soll;Haben\n01.02.2026;a;;-1.450;\n02.02.2026;b;;;20,5\n"
               "03.02.2026;c;-7,00;;\n")
        << ""
        << "-1450.00;20.50;-7.00";
    // Without a header the fields are assigned by position. The debit 4,20 is written without a
    // sign and becomes -4.20.
    QTest::newRow("assigned debit and credit")
        << QByteArray("01.02.2026;Laden;4,20;\n02.02.2026;Lohn;;2.000,00\n") << "booking_date;purpose;debit;credit"
        << "-4.20;2000.00";
}

void TestBankLayouts::signed_amounts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, assignment);
    QFETCH(QString, amounts);
    AssignmentLookup lookup;
    if (!assignment.isEmpty()) {
        // The lookup gives the same assignment for any key. It refers to the local text, which
        // lives until the end of the test and so outlasts the reading.
        lookup = [&](const QString&) { return std::optional(ColumnAssignment{assignment.split(QLatin1Char(';'))}); };
    }
    const ImportTable table = read_csv_bytes(bytes, ImportOptions{}, lookup);
    const RecordColumns columns(table);
    QStringList got;
    for (const QStringList& row : table.rows) {
        got.append(QString::number(build_transaction_record(columns.cells(row), ImportOptions{}).amount, 'f', 2));
    }
    QCOMPARE(got.join(QLatin1Char(';')), amounts);
}

// Most cases put a valid booking before the bad one, so a refusal that came only after storing the
// first would show up in the row counts. Line numbers in the messages count from the top of the
// file, header included.
void TestBankLayouts::bad_input_refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // start of the message
    QTest::newRow("preamble without header")
        << QByteArray("Umsatzanzeige;Datei erstellt am: 15.07.2024\nIBAN;DE10500105170123456789\nKontoname;Girokonto\n")
        << "In der Datei wurden weder eine Kopfzeile";
    QTest::newRow("header without rows") << QByteArray("Buchungstag;Betrag;Verwendungszweck\n")
                                         << "Die Datei enthält keine ausgefüllten Buchungen.";
    QTest::newRow("balance lines only")
        << QByteArray("Kontostand;09.11.2014;;;2.770,81;EUR\nKontostand;10.11.2014;;;2.771,81;EUR\n")
        << "In der Datei wurden weder eine Kopfzeile";
    QTest::newRow("two header lines")
        << QByteArray("Buchungstag;Betrag;Verwendungszweck\nBuchungstag;Betrag;Verwendungszweck\n01.02.2026;-1,00;x\n")
        << "Zeile 2: Eine zweite Kopfzeile";
    // These lines look like bookings, so the message speaks of the missing header. The preamble
    // and the balance lines above contain no bookings and get the other message, that neither was
    // found.
    QTest::newRow("headerless without assignment")
        << QByteArray("01.02.2026;Laden;-1,00\n02.02.2026;Laden;-2,00\n") << "Die Datei hat keine Kopfzeile.";
    QTest::newRow("debit and credit both filled")
        << QByteArray("Buchungstag;Verwendungszweck;Soll;Haben\n01.02.2026;a;1,00;\n02.02.2026;b;2,00;3,00\n")
        << "Zeile 3: Soll und Haben sind beide ausgefüllt";
    QTest::newRow("unknown debit/credit flag")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag;Soll/Haben\n01.02.2026;a;1,00;S\n02.02.2026;b;2,00;X\n")
        << "Zeile 3: Unbekanntes Soll/Haben-Kennzeichen: „X“";
    QTest::newRow("mixed decimal styles")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag\n01.02.2026;a;1,5\n02.02.2026;b;2.5\n")
        << "Zeile 3: Die Beträge der Spalte „Betrag“ verwenden Komma und Punkt uneinheitlich";
    QTest::newRow("bookings after a balance line")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag\n01.02.2026;a;1,00\nKontostand;;5,00\n03.02.2026;b;2,00\n")
        << "Zeile 3: Nach dieser Saldenzeile folgen weitere Buchungen (ab Zeile 4).";
    QTest::newRow("bad amount names its row")
        << QByteArray(
               "Kontostand vom 01.02.2026;5,00\n\nBuchungstag;Verwendungszweck;Betrag\n01.02.2026;a;1,00\n"
               "02.02.2026;\"b\nzwei Zeilen\";2,00\n03.02.2026;c;abc\n")
        << "Zeile 6: Ungültiger Betrag: abc";
    QTest::newRow("bad date names its row")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag\n01.02.2026;a;1,00\n32.13.2026;b;2,00\n")
        << "Zeile 3: Ungültiges Datumsformat: 32.13.2026";
    // The number is that of the record in which the open quote begins, since everything after it
    // belongs to the same field.
    QTest::newRow("ends inside quotes")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag\n01.02.2026;a;1,00\n02.02.2026;\"b;2,00\n")
        << "Zeile 3: Die Datei endet innerhalb eines Feldes in Anführungszeichen.";
    // The last record has no newline and only two of the four fields the header promises, which
    // marks a file that was cut off.
    QTest::newRow("last record cut off")
        << QByteArray("Buchungstag;Verwendungszweck;Betrag;Waehrung\n01.02.2026;a;1,00;EUR\n02.02.2026;b")
        << "Zeile 3: Die letzte Zeile endet vorzeitig (2 von 4 Feldern).";
    // "Summe" is not recognised as an amount column. The message lists the headers as the file
    // spells them, so the user can see what was read.
    QTest::newRow("missing amount named with columns")
        << QByteArray("Datum;Empfänger;Summe\n01.02.2026;Laden;-1,00\n")
        << "Keine Spalte für den Betrag gefunden. Gefundene Spalten: Datum, Empfänger, Summe";
}

void TestBankLayouts::bad_input_refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = folder_->temp_path(QStringLiteral("auszug.csv"));
    test_support::write_file(file, bytes);
    // Taken after the file is written and just before the import, so the later comparison covers
    // the import alone.
    const auto before = test_support::table_counts();
    const QString got = friendly_message([&] { import_csv(file, ImportOptions{}, std::nullopt); });
    QVERIFY2(got.startsWith(message), qPrintable(got));
    QCOMPARE(test_support::table_counts(), before);
}

void TestBankLayouts::non_regular_files_refused() {
    // The name ends in .csv, so the refusal has to come from the kind of entry on disk and not
    // from its name.
    const QString folder = folder_->temp_path(QStringLiteral("ordner.csv"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(friendly_message([&] { preview_csv(folder); }).contains(QStringLiteral("keine gewöhnliche Datei")));
#ifdef Q_OS_UNIX
    const QString fifo = folder_->temp_path(QStringLiteral("pipe.csv"));
    // A result of 0 means that mkfifo ran and succeeded. Without this check a missing pipe would
    // lead to some other error further down.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    // Refused before opening: opening a pipe without a writer would block.
    QVERIFY(friendly_message([&] { preview_csv(fifo); }).contains(QStringLiteral("keine gewöhnliche Datei")));
#endif
    const QString big = folder_->temp_path(QStringLiteral("gross.csv"));
    {
        // One byte above the limit is the smallest size that must be refused. The inner block
        // closes the file before it is previewed.
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(MAX_CSV_BYTES + 1));  // sparse: nothing is written
    }
    QVERIFY(friendly_message([&] { preview_csv(big); }).contains(QStringLiteral("größer als 200 MB")));
}

void TestBankLayouts::headerless_file_needs_assignment_then_reads() {
    const QString file = bank_fixture("headerless.csv");
    AssignmentSample sample;
    try {
        prepare_import_table(file, ImportOptions{});
        // Reached only if nothing was thrown. Any other kind of exception passes the handler below
        // and fails the test as well.
        QFAIL("no assignment step");
    } catch (const ColumnAssignmentNeeded& e) {
        // Copied out because the exception ends with the handler, while the key is still needed
        // for saving.
        sample = e.sample();
    }
    QCOMPARE(sample.key, QStringLiteral("spalten:4"));
    // Zero means that no header was found; real header lines start at 1.
    QCOMPARE(sample.header_line, 0);
    QCOMPARE(int(sample.rows.size()), 3);
    QCOMPARE(sample.rows[2].value(1), QStringLiteral("Bäckerei Körner"));
    // The assignment is stored under the key from the sample, with one field for each of the four
    // columns in file order. The same call that threw before now finds it, although no lookup is
    // passed.
    save_column_assignment(sample.key, ColumnAssignment{{"booking_date", "party_name", "purpose", "amount"}});
    const ImportTable table = prepare_import_table(file, ImportOptions{});
    QCOMPARE(table.layout_name, QStringLiteral("zugeordnet"));
    QCOMPARE(table.row_count(), 3);
    // The table keeps the text of the file. Turning "2.480,00" into a number is left to
    // build_transaction_record.
    QCOMPARE(table.cell(1, QStringLiteral("amount")), QStringLiteral("2.480,00"));
    QCOMPARE(table.cell(0, QStringLiteral("party_name")), QStringLiteral("Stadtwerke Musterstadt"));
    QCOMPARE(table.line_of(0), 1);
    reset_column_assignments();
    QCOMPARE(stored_column_assignment_count(), 0);
}

QTEST_MAIN(TestBankLayouts)
#include "test_bank_layouts.moc"
