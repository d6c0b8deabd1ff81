// Dates, amounts, records, their stored JSON text and the duplicate hash.
#include "app/import_service.h"
#include "support/friendly_errors.h"

#include <QtTest>

#include <cmath>

using namespace import_service;
using RowMap = QMap<QString, QString>;

namespace {

// Arguments left out stay "auto". The parameters are positional, so a caller that sets the
// separators has to pass the date format first, as amounts() does with "auto". The other fields of
// ImportOptions keep their defaults.
ImportOptions with(const QString& date_format = "auto", const QString& decimal = "auto",
                   const QString& thousands = "auto") {
    ImportOptions o;
    o.date_format = date_format;
    o.decimal_separator = decimal;
    o.thousands_separator = thousands;
    return o;
}

using import_errors::friendly_message;

// Input shared by the record, JSON and hash tests. Their expected texts spell out its trimmed
// party, merged purpose and amount, and one of them is a fixed hash, so changing a date, amount,
// party, purpose, note or receipt number here means recomputing those expectations. The blanks
// around the party name are there to be trimmed.
QMap<QString, QString> template_row() {
    return {{"booking_date", "17.03.2026"},
            {"value_date", "17.03.2026"},
            {"party_name", "  Bäckerei Muster "},
            {"booking_text", "Barzahlung"},
            {"purpose", "Kassenzettel Brötchen"},
            {"amount", "-8,40"},
            {"currency", "EUR"},
            {"account_name", "Kasse / Bar"},
            {"category_name", "Lebensmittel"},
            {"note", "Frühstück Meeting"},
            {"receipt_number", "K-1001"}};
}

}  // namespace

// Qt Test calls the private slots as test cases. Before a slot such as dates() it runs the slot
// with the same name plus "_data" and then calls dates() once per row, where QFETCH reads the
// columns by name. Slots without such a partner run once. The tests share no state, so each can
// run alone; the path under test goes from cell text over parse_date and parse_amount to a
// TransactionRecord, and from there to its JSON and its duplicate hash.
class TestFieldParsing : public QObject {
    Q_OBJECT
private slots:
    void dates_data();
    void dates();
    void amounts_data();
    void amounts();
    void amounts_beyond_a_booking_data();
    void amounts_beyond_a_booking();
    void negative_zero();
    void record_building_data();
    void record_building();
    void first_parse_failure_wins_data();
    void first_parse_failure_wins();
    void stored_json();
    void stored_json_matches_the_json_writer_data();
    void stored_json_matches_the_json_writer();
    void duplicate_hash_data();
    void duplicate_hash();
    void duplicate_hash_of_worked_example();
};

// The third column encodes three outcomes: an ISO date for success, an empty text for a blank cell
// that yields no date without failing, and "!" for text that must raise the date error. dates()
// branches on it, so a new row needs no other change.
void TestFieldParsing::dates_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iso");  // empty: null; "!": fails
    QTest::newRow("auto dd.mm.yyyy") << "auto"
                                     << "17.03.2026"
                                     << "2026-03-17";
    QTest::newRow("auto one-digit month") << "auto"
                                          << "17.3.2026"
                                          << "2026-03-17";
    QTest::newRow("auto one-digit day") << "auto"
                                        << "7.3.2026"
                                        << "2026-03-07";
    QTest::newRow("auto two-digit year") << "auto"
                                         << "17.03.26"
                                         << "2026-03-17";
    // This row and the next pin where two-digit years change century: 69 becomes 1969, while 68
    // becomes 2068.
    QTest::newRow("auto two-digit year 69") << "auto"
                                            << "01.01.69"
                                            << "1969-01-01";
    QTest::newRow("auto two-digit year 68") << "auto"
                                            << "01.01.68"
                                            << "2068-01-01";
    QTest::newRow("auto iso") << "auto"
                              << "2026-03-17"
                              << "2026-03-17";
    QTest::newRow("auto workbook date cell") << "auto"
                                             << "2026-03-17 00:00:00"
                                             << "2026-03-17";
    // A run of blanks between date and time counts as one gap. The time is dropped from the result
    // but still has to be well formed, as the failing rows further down show.
    QTest::newRow("auto several blanks") << "auto"
                                         << "2026-03-17   10:15:00"
                                         << "2026-03-17";
    QTest::newRow("auto german with time") << "auto"
                                           << "17.03.2026 10:15:30"
                                           << "2026-03-17";
    // With slashes the month comes first even in auto mode: 03/04/2026 is 4 March, not 3 April.
    QTest::newRow("auto month first") << "auto"
                                      << "03/04/2026"
                                      << "2026-03-04";
    // Trimming has to cover the no-break space U+00A0 and the tab as well as the plain blank.
    QTest::newRow("auto trimmed") << "auto" << QString("\u00A0 17.03.2026 \t") << "2026-03-17";
    QTest::newRow("auto blank") << "auto"
                                << "   "
                                << "";
    QTest::newRow("auto empty") << "auto"
                                << ""
                                << "";
    QTest::newRow("iso T time") << "auto"
                                << "2026-03-17T10:15:00"
                                << "2026-03-17";
    QTest::newRow("iso basic") << "auto"
                               << "20260317"
                               << "2026-03-17";
    QTest::newRow("iso basic date time") << "auto"
                                         << "20260317T101500"
                                         << "2026-03-17";
    QTest::newRow("iso fraction and zone") << "auto"
                                           << "2026-03-17T10:15:00.123+01:00"
                                           << "2026-03-17";
    // The date is taken as written and not converted to another time zone. One second before
    // midnight UTC would otherwise become 18 March in any zone east of Greenwich.
    QTest::newRow("iso utc") << "auto"
                             << "2026-03-17T23:59:59Z"
                             << "2026-03-17";
    QTest::newRow("iso hour only") << "auto"
                                   << "2026-03-17T10"
                                   << "2026-03-17";
    // ISO weeks start on Monday, and week 1 of 2026 starts on 29 December 2025. Eleven weeks later
    // is Monday 16 March, so day 2 of week 12 is 17 March.
    QTest::newRow("iso week date") << "auto"
                                   << "2026-W12-2"
                                   << "2026-03-17";
    QTest::newRow("iso week date basic") << "auto"
                                         << "2026W122"
                                         << "2026-03-17";
    // A week without a day number means its Monday, hence the 16th and not the 17th.
    QTest::newRow("iso week without day") << "auto"
                                          << "2026-W12"
                                          << "2026-03-16";
    // A year that starts on a Thursday, as 2026 does, has 53 ISO weeks. 2025 starts on a Wednesday
    // and is no leap year, so it ends with week 52, and week 53 must fail in the next row instead
    // of rolling over into 2026.
    QTest::newRow("iso week 53 of a 53-week year") << "auto"
                                                   << "2026-W53-1"
                                                   << "2026-12-28";
    QTest::newRow("iso week 53 of a 52-week year") << "auto"
                                                   << "2025-W53-1"
                                                   << "!";
    // The hour 25 makes the whole cell fail although the date in front of it is valid; a bad time
    // is not silently cut off.
    QTest::newRow("iso bad time") << "auto"
                                  << "2026-03-17T25:00"
                                  << "!";
    QTest::newRow("february 31") << "auto"
                                 << "31.02.2026"
                                 << "!";
    QTest::newRow("february 29 leap year") << "auto"
                                           << "29.02.2028"
                                           << "2028-02-29";
    // The dotted form accepts a time only with seconds: "10:15:30" passes above, "10:15" does not.
    // ISO text is more lenient, since "T10" alone is accepted.
    QTest::newRow("no seconds") << "auto"
                                << "17.03.2026 10:15"
                                << "!";
    QTest::newRow("trailing text") << "auto"
                                   << "17.03.2026x"
                                   << "!";
    QTest::newRow("words") << "auto"
                           << "gestern"
                           << "!";
    // A chosen format does not shut out ISO text, so date cells that arrive from a workbook as
    // "2026-03-17 00:00:00" still parse when the user picked dd.mm.yyyy.
    QTest::newRow("dd.mm.yyyy workbook cell via iso") << "dd.mm.yyyy"
                                                      << "2026-03-17 00:00:00"
                                                      << "2026-03-17";
    // Explicit formats are strict about the length of the year, in both directions: dd.mm.yyyy
    // refuses "26" and dd.mm.yy refuses "2026". Only auto accepts both.
    QTest::newRow("dd.mm.yyyy two-digit year") << "dd.mm.yyyy"
                                               << "17.03.26"
                                               << "!";
    QTest::newRow("dd.mm.yy four-digit year") << "dd.mm.yy"
                                              << "17.03.2026"
                                              << "!";
    QTest::newRow("dd.mm.yy") << "dd.mm.yy"
                              << "17.03.26"
                              << "2026-03-17";
    // One-digit months and days are accepted here too, though "2026-3-7" is not valid ISO text; it
    // is the chosen format that reads it.
    QTest::newRow("yyyy-mm-dd") << "yyyy-mm-dd"
                                << "2026-3-7"
                                << "2026-03-07";
    // An explicit format has no fallback to the other patterns. Auto would read this text as 17
    // March.
    QTest::newRow("mm/dd/yyyy german fails") << "mm/dd/yyyy"
                                             << "17.03.2026"
                                             << "!";
    QTest::newRow("mm/dd/yyyy") << "mm/dd/yyyy"
                                << "03/17/2026"
                                << "2026-03-17";
    // A format name that is not known is treated as auto and does not raise an error.
    QTest::newRow("unknown format is auto") << "tt-mm"
                                            << "17.03.2026"
                                            << "2026-03-17";
}

void TestFieldParsing::dates() {
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QString, iso);
    if (iso == QLatin1String("!")) {
        // The message quotes the trimmed cell, so the expectation is trimmed in the same way. The
        // early return keeps failing rows away from the direct call below, where the error would
        // escape the test.
        QCOMPARE(friendly_message([&] { parse_date(text, with(format)); }),
                 QStringLiteral("Ungültiges Datumsformat: ") + text.trimmed());
        return;
    }
    const std::optional<QString> got = parse_date(text, with(format));
    if (iso.isEmpty()) {
        QVERIFY(!got.has_value());
    } else {
        // QVERIFY leaves the function when it fails, so the optional is never dereferenced while
        // empty.
        QVERIFY(got.has_value());
        QCOMPARE(*got, iso);
    }
}

// When "fails" is true, "value" is not looked at and the 0.0 in those rows is only a filler. Rows
// that fail here expect the plain error text; failures that come with a reason are in
// amounts_beyond_a_booking_data().
void TestFieldParsing::amounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fails");
    QTest::newRow("german negative") << "-1.234,56"
                                     << "auto"
                                     << "auto" << -1234.56 << false;
    QTest::newRow("euro sign") << "1.234,56 €"
                               << "auto"
                               << "auto" << 1234.56 << false;
    QTest::newRow("english") << "1,234.56"
                             << "auto"
                             << "auto" << 1234.56 << false;
    QTest::newRow("millions") << "1.234.567,00"
                              << "auto"
                              << "auto" << 1234567.0 << false;
    // A lone separator is read as the decimal mark, whichever it is: "1.234" and "1,234" both give
    // 1.234, not 1234. Only a second kind of separator, as in "1.234,56", turns the first into a
    // thousands mark.
    QTest::newRow("single point is decimal") << "1.234"
                                             << "auto"
                                             << "auto" << 1.234 << false;
    QTest::newRow("single comma is decimal") << "1,234"
                                             << "auto"
                                             << "auto" << 1.234 << false;
    QTest::newRow("comma") << "1,5"
                           << "auto"
                           << "auto" << 1.5 << false;
    QTest::newRow("parentheses") << "(12,50)"
                                 << "auto"
                                 << "auto" << -12.5 << false;
    // Parentheses make the amount negative and a minus inside them does not flip it back:
    // "(-5,00)" is -5, the same as "(5,00)" would be.
    QTest::newRow("minus inside parentheses") << "(-5,00)"
                                              << "auto"
                                              << "auto" << -5.0 << false;
    QTest::newRow("plus") << "+7,00"
                          << "auto"
                          << "auto" << 7.0 << false;
    QTest::newRow("apostrophe") << "1'234.50"
                                << "auto"
                                << "auto" << 1234.5 << false;
    // Blanks are removed as group marks, so "12 345" is one number. The next row asks the same of
    // the no-break space.
    QTest::newRow("blank groups") << "12 345"
                                  << "auto"
                                  << "auto" << 12345.0 << false;
    QTest::newRow("no-break space groups") << QString("12\u00A0345,10") << "auto"
                                           << "auto" << 12345.1 << false;
    QTest::newRow("EUR before") << "EUR 12,50"
                                << "auto"
                                << "auto" << 12.5 << false;
    QTest::newRow("EUR after") << "12.50 EUR"
                               << "auto"
                               << "auto" << 12.5 << false;
    QTest::newRow("workbook number") << "-12.4"
                                     << "auto"
                                     << "auto" << -12.4 << false;
    // An empty or blank amount is 0.0, not an error. Blank balances are handled differently when a
    // record is built: they become null.
    QTest::newRow("empty") << ""
                           << "auto"
                           << "auto" << 0.0 << false;
    QTest::newRow("blank") << "   "
                           << "auto"
                           << "auto" << 0.0 << false;
    // Exponent form is accepted for a value this far below a cent, which spreadsheets leave behind
    // as a rounding remainder. Larger values such as 1e5 or 1e-2 are refused with a reason of
    // their own.
    QTest::newRow("a spreadsheet's remainder in exponent form") << "1.4210854715202004e-14"
                                                                << "auto"
                                                                << "auto" << 1.4210854715202004e-14 << false;
    // Thirteen digits before the separator are the most that pass; fourteen are refused. Together
    // with two cent digits that makes 15 significant digits, which a double can carry without
    // losing a cent.
    QTest::newRow("13 digits before the separator") << "1.234.567.890.123,45"
                                                    << "auto"
                                                    << "auto" << 1234567890123.45 << false;
    // The digits are counted after leading zeros: 17 are written here, but 1234567890123 has 13
    // and stays within the limit.
    QTest::newRow("leading zeros do not count") << "-00001234567890123,4"
                                                << "auto"
                                                << "auto" << -1234567890123.4 << false;
    QTest::newRow("trailing minus") << "12,50-"
                                    << "auto"
                                    << "auto" << 0.0 << true;
    // Without a comma the point counts as the decimal mark and is not removed, so two points
    // remain and the text is no number. In "1.234.567,00" the comma settles the question and both
    // points go.
    QTest::newRow("two points remain") << "1.234.567"
                                       << "auto"
                                       << "auto" << 0.0 << true;
    // Only the upper-case currency code is stripped.
    QTest::newRow("lower-case eur stays") << "12,50 eur"
                                          << "auto"
                                          << "auto" << 0.0 << true;
    QTest::newRow("words") << "zwölf"
                           << "auto"
                           << "auto" << 0.0 << true;
    QTest::newRow("only a sign") << "-"
                                 << "auto"
                                 << "auto" << 0.0 << true;
    // The usual text-to-number conversions accept "nan", so it needs a check of its own; a NaN
    // amount would compare unequal even to itself.
    QTest::newRow("nan is no amount") << "nan"
                                      << "auto"
                                      << "auto" << 0.0 << true;
    // Too large for a double, and reported with the plain message, unlike 1e5, whose message names
    // the exponent form.
    QTest::newRow("beyond the double range") << "1e999"
                                             << "auto"
                                             << "auto" << 0.0 << true;
    // An empty thousands setting is not the same as "auto": the point is left in place beside the
    // decimal comma and the text fails. Blanks are still removed in this mode, see the last check
    // in negative_zero().
    QTest::newRow("no thousands separator keeps the point") << "1.234,56"
                                                            << "auto"
                                                            << "" << 0.0 << true;
    QTest::newRow("space thousands") << "1 234,56"
                                     << "auto"
                                     << "space" << 1234.56 << false;
    QTest::newRow("comma decimal, point thousands") << "1.234,56"
                                                    << ","
                                                    << "." << 1234.56 << false;
    // With the comma fixed as decimal mark and thousands on auto, the point is a group mark even
    // with one digit behind it: "-12.4" loses its point and becomes -124. The same text gives
    // -12.4 when both settings are auto.
    QTest::newRow("comma decimal removes the point") << "-12.4"
                                                     << ","
                                                     << "auto" << -124.0 << false;
    QTest::newRow("point decimal, comma thousands") << "1,234.5"
                                                    << "."
                                                    << "," << 1234.5 << false;
    QTest::newRow("apostrophe thousands") << "1'234,5"
                                          << "auto"
                                          << "apostrophe" << 1234.5 << false;
    // Blanks are removed in addition to the characters the user named, here the comma.
    QTest::newRow("blank added to an explicit list") << "1 234.5"
                                                     << "auto"
                                                     << "," << 1234.5 << false;
}

void TestFieldParsing::amounts() {
    QFETCH(QString, text);
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(double, value);
    QFETCH(bool, fails);
    if (fails) {
        QCOMPARE(friendly_message([&] { parse_amount(text, with("auto", decimal, thousands)); }),
                 QStringLiteral("Ungültiger Betrag: ") + text);
        return;
    }
    // For doubles QCOMPARE compares with a small relative tolerance, so results need not match to
    // the last bit. It also takes -0.0 and 0.0 as equal, which is why negative_zero() looks at the
    // sign bit.
    QCOMPARE(parse_amount(text, with("auto", decimal, thousands)), value);
}

void TestFieldParsing::amounts_beyond_a_booking_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // Both reasons start with a blank because they are appended directly to the quoted cell text.
    const QString digits = QStringLiteral(" (mehr als 13 Stellen vor dem Komma)");
    const QString exponent = QStringLiteral(" (Zahlen in Exponentenschreibweise werden nicht gelesen)");
    QTest::newRow("21 digits") << "123456789012345678901,23" << digits;
    QTest::newRow("17 digits") << "12345678901234567,89" << digits;
    // Thousands points do not count as digits: 12 345 678 901 234 has 14 digits, one more than
    // allowed.
    QTest::newRow("14 digits with thousands points") << "-12.345.678.901.234,00" << digits;
    QTest::newRow("14 digits, point decimal") << "12345678901234.5" << digits;
    QTest::newRow("exponent") << "1e5" << exponent;
    // The value, -1500, would be a perfectly ordinary amount. It is the notation that is refused,
    // in either letter case and with a signed exponent.
    QTest::newRow("exponent with sign and capital E") << "-1,5E+3" << exponent;
    QTest::newRow("small exponent of a cent") << "1e-2" << exponent;
}

void TestFieldParsing::amounts_beyond_a_booking() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QCOMPARE(friendly_message([&] { parse_amount(text, ImportOptions{}); }),
             QStringLiteral("Ungültiger Betrag: ") + text + reason);
}

void TestFieldParsing::negative_zero() {
    // The sign of a zero has to survive parsing, because it shows up later: the hash text prints
    // "-0.00" for it, and so "-0,00" and "0,00" give different duplicate hashes.
    const double zero = parse_amount(QStringLiteral("-0,00"), ImportOptions{});
    QCOMPARE(zero, 0.0);
    QVERIFY(std::signbit(zero));
    QVERIFY(!std::signbit(parse_amount(QStringLiteral("0,00"), ImportOptions{})));
    // When both marks occur, the one further to the right is the decimal mark. A text with neither
    // gives no value at all, so callers have to handle the empty optional.
    QCOMPARE(detect_decimal_separator(QStringLiteral("1.234,5"), QStringLiteral("auto")), QChar(u','));
    QCOMPARE(detect_decimal_separator(QStringLiteral("1,234.5"), QStringLiteral("auto")), QChar(u'.'));
    QVERIFY(!detect_decimal_separator(QStringLiteral("1234"), QStringLiteral("auto")).has_value());
    // The decimal mark itself must not be in this list, or it would be removed along with the
    // group marks. The comparison also fixes the order: blank, apostrophe, then the point.
    QCOMPARE(detect_thousands_chars(QStringLiteral("auto"), QChar(u','), QStringLiteral("1.234,5")),
             QList<QChar>({u' ', u'\'', u'.'}));
    QCOMPARE(detect_thousands_chars(QString(), QChar(u','), QStringLiteral("1 234,5")), QList<QChar>{u' '});
}

void TestFieldParsing::record_building_data() {
    QTest::addColumn<RowMap>("row");
    // The word "null" stands for an empty optional in the date and balance columns, so that a
    // missing value can be told from an empty text or a zero.
    QTest::addColumn<QString>("booking_date");  // "null" for none
    QTest::addColumn<QString>("value_date");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("booking_text");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("balance");  // "null" or the number
    using M = QMap<QString, QString>;
    // Note and receipt number are appended to the purpose, each with its label and joined by " |
    // ". This merged text is also what the duplicate hash uses.
    QTest::newRow("template row") << template_row() << "2026-03-17"
                                  << "2026-03-17"
                                  << "Bäckerei Muster"
                                  << "Barzahlung"
                                  << "Kassenzettel Brötchen | Notiz: Frühstück Meeting | Belegnr.: K-1001" << -8.4
                                  << "EUR"
                                  << "null";
    // Two blank dates are no error: both stay null. The row also shows the defaults, "Manuelle
    // Buchung" for party and booking text and "EUR" for the currency.
    QTest::newRow("both dates blank") << M{{"amount", "1"}, {"purpose", "x"}} << "null"
                                      << "null"
                                      << "Manuelle Buchung"
                                      << "Manuelle Buchung"
                                      << "x" << 1.0 << "EUR"
                                      << "null";
    // If just one of the two dates is given, it fills the other. This row and the next cover both
    // directions; a cell holding only blanks counts as not given.
    QTest::newRow("value date fills booking date") << M{{"value_date", "05.03.2026"}, {"amount", "1"}} << "2026-03-05"
                                                   << "2026-03-05"
                                                   << "Manuelle Buchung"
                                                   << "Manuelle Buchung"
                                                   << "" << 1.0 << "EUR"
                                                   << "null";
    QTest::newRow("booking date fills value date")
        << M{{"booking_date", "05.03.2026"}, {"value_date", "  "}, {"amount", ""}} << "2026-03-05"
        << "2026-03-05"
        << "Manuelle Buchung"
        << "Manuelle Buchung"
        << "" << 0.0 << "EUR"
        << "null";
    // A balance of "0,00" is a known zero and has to stay apart from a blank cell, which becomes
    // null in the next row.
    QTest::newRow("zero balance is not null")
        << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"balance_after", "0,00"}} << "2026-03-05"
        << "2026-03-05"
        << "Manuelle Buchung"
        << "Manuelle Buchung"
        << "" << 1.0 << "EUR"
        << "0";
    QTest::newRow("blank balance is null")
        << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"balance_after", "  "}} << "2026-03-05"
        << "2026-03-05"
        << "Manuelle Buchung"
        << "Manuelle Buchung"
        << "" << 1.0 << "EUR"
        << "null";
    // The separator appears only between parts that exist: with no purpose the text starts at
    // "Notiz:" and has no " | " in front.
    QTest::newRow("note without purpose")
        << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"note", " Meeting "}} << "2026-03-05"
        << "2026-03-05"
        << "Manuelle Buchung"
        << "Manuelle Buchung"
        << "Notiz: Meeting" << 1.0 << "EUR"
        << "null";
    QTest::newRow("receipt without note")
        << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"purpose", " Tanken "}, {"receipt_number", "K-7"}}
        << "2026-03-05"
        << "2026-03-05"
        << "Manuelle Buchung"
        << "Manuelle Buchung"
        << "Tanken | Belegnr.: K-7" << 1.0 << "EUR"
        << "null";
    QTest::newRow("blank currency defaults")
        << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"currency", "  "}, {"party_name", "\u00A0A\u00A0"}}
        << "2026-03-05"
        << "2026-03-05"
        << "A"
        << "Manuelle Buchung"
        << "" << 1.0 << "EUR"
        << "null";
    QTest::newRow("other currency kept") << M{{"booking_date", "05.03.2026"}, {"amount", "1"}, {"currency", " CHF "}}
                                         << "2026-03-05"
                                         << "2026-03-05"
                                         << "Manuelle Buchung"
                                         << "Manuelle Buchung"
                                         << "" << 1.0 << "CHF"
                                         << "null";
}

void TestFieldParsing::record_building() {
    QFETCH(RowMap, row);
    QFETCH(QString, booking_date);
    QFETCH(QString, value_date);
    QFETCH(QString, party);
    QFETCH(QString, booking_text);
    QFETCH(QString, purpose);
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(QString, balance);
    const TransactionRecord r = build_transaction_record(row, ImportOptions{});
    QCOMPARE(r.booking_date.value_or("null"), booking_date);
    QCOMPARE(r.value_date.value_or("null"), value_date);
    QCOMPARE(r.party_name, party);
    QCOMPARE(r.booking_text, booking_text);
    QCOMPARE(r.purpose, purpose);
    QCOMPARE(r.amount, amount);
    QCOMPARE(r.currency, currency);
    // QString::number drops trailing zeros, so a zero balance reads "0" here, while the stored
    // JSON writes it as 0.0.
    QCOMPARE(r.balance_after ? QString::number(*r.balance_after) : QStringLiteral("null"), balance);
    // The same through a table row.
    ImportTable table;
    // QMap returns keys and values in the same sorted order, so column i belongs to cell i. Both
    // lists must come from the same map, or cells would land under the wrong heading.
    table.columns = row.keys();
    table.rows = {QStringList(row.values())};
    adapt_import_table(table);
    // The second route is compared only if the row is still in the table after adapt_import_table.
    // RecordColumns is built after that call, so it sees the columns as they are then.
    if (table.row_count() == 1) {
        const TransactionRecord t =
            build_transaction_record(RecordColumns(table).cells(table.rows[0]), ImportOptions{});
        // Comparing the JSON texts also covers fields that have no column in this test, such as
        // the category, the account name and the receipt number.
        QCOMPARE(transaction_record_json(t), transaction_record_json(r));
    }
}

// A row can hold several bad cells but reports one, so the order of parsing is visible to the
// user. Both dates are checked before the amount: the row with "99.99.2026" and the amount "x"
// must name the date. A bad balance uses the same wording as a bad amount.
void TestFieldParsing::first_parse_failure_wins_data() {
    QTest::addColumn<RowMap>("row");
    QTest::addColumn<QString>("message");
    using M = QMap<QString, QString>;
    QTest::newRow("invalid date") << M{{"booking_date", "31.02.2026"}, {"amount", "1"}}
                                  << "Ungültiges Datumsformat: 31.02.2026";
    QTest::newRow("invalid amount") << M{{"booking_date", "01.02.2026"}, {"amount", "12,50-"}}
                                    << "Ungültiger Betrag: 12,50-";
    QTest::newRow("date wins over amount")
        << M{{"booking_date", "31.02.2026"}, {"amount", "12,50-"}} << "Ungültiges Datumsformat: 31.02.2026";
    QTest::newRow("value date checked") << M{{"booking_date", "01.02.2026"},
                                             {"value_date", "99.99.2026"},
                                             {"amount", "x"}}
                                        << "Ungültiges Datumsformat: 99.99.2026";
    QTest::newRow("invalid balance") << M{{"booking_date", "01.02.2026"}, {"amount", "1"}, {"balance_after", "viel"}}
                                     << "Ungültiger Betrag: viel";
}

void TestFieldParsing::first_parse_failure_wins() {
    QFETCH(RowMap, row);
    QFETCH(QString, message);
    QCOMPARE(friendly_message([&] { build_transaction_record(row, ImportOptions{}); }), message);
}

void TestFieldParsing::stored_json() {
    const TransactionRecord r = build_transaction_record(template_row(), ImportOptions{});
    // The text is fixed to the character: key order, a blank after each colon and comma, umlauts
    // left unescaped, and missing IBAN and BIC as empty texts while a missing balance is null.
    // Note and receipt number are stored in fields of their own as well as inside the purpose.
    QCOMPARE(transaction_record_json(r),
             QStringLiteral("{\"booking_date\": \"2026-03-17\", \"value_date\": \"2026-03-17\", \"party_name\": "
                            "\"Bäckerei Muster\", \"party_iban\": \"\", \"party_bic\": \"\", \"booking_text\": "
                            "\"Barzahlung\", \"purpose\": \"Kassenzettel Brötchen | Notiz: Frühstück Meeting | "
                            "Belegnr.: K-1001\", \"amount\": -8.4, \"currency\": \"EUR\", \"balance_after\": null, "
                            "\"category_name\": \"Lebensmittel\", \"account_name\": \"Kasse / Bar\", \"note\": "
                            "\"Frühstück Meeting\", \"receipt_number\": \"K-1001\"}"));
    QMap<QString, QString> row{{"amount", "1.234,56"}, {"balance_after", "0"}, {"purpose", "a \"b\""}};
    const QString json = transaction_record_json(build_transaction_record(row, ImportOptions{}));
    QVERIFY(json.startsWith(QStringLiteral("{\"booking_date\": null, \"value_date\": null, ")));
    QVERIFY(json.contains(QStringLiteral("\"amount\": 1234.56, ")));
    // A whole number keeps a decimal place, so "0" is written as 0.0 and remains recognisable as a
    // floating-point value.
    QVERIFY(json.contains(QStringLiteral("\"balance_after\": 0.0, ")));
    QVERIFY(json.contains(QStringLiteral("\"purpose\": \"a \\\"b\\\"\"")));
}

void TestFieldParsing::stored_json_matches_the_json_writer_data() {
    QTest::addColumn<RowMap>("row");
    QTest::newRow("template row") << template_row();
    // Covers what a hand-written JSON text easily gets wrong: quote, backslash, tab, newline, a
    // control character without a short escape, characters beyond ASCII, a very small number and a
    // negative zero.
    QTest::newRow("escapes") << RowMap{{"purpose", "a\"b\\c\td\nx\u0001"},
                                       {"party_name", "\u00A0Ö\u20AC"},
                                       {"amount", "1e-7"},
                                       {"balance_after", "-0,00"}};
    QTest::newRow("large and negative zero")
        << RowMap{{"amount", "-0"}, {"balance_after", "1234567890123"}, {"note", "Notiz"}, {"receipt_number", "\"1\""}};
    QTest::newRow("dates") << RowMap{{"booking_date", "2026-W12-2"}, {"amount", "0,1"}, {"category_name", "A > B"}};
}

void TestFieldParsing::stored_json_matches_the_json_writer() {
    QFETCH(RowMap, row);
    const TransactionRecord r = build_transaction_record(row, ImportOptions{});
    // The record is turned into text in two ways, directly and by building a JSON value that the
    // general writer dumps. They must agree to the last character, so a new field or a changed
    // number format has to be made in both.
    QCOMPARE(transaction_record_json(r), json_text::dump(transaction_record_value(r)));
}

void TestFieldParsing::duplicate_hash_data() {
    QTest::addColumn<QString>("party_a");
    QTest::addColumn<QString>("amount_a");
    QTest::addColumn<QString>("party_b");
    QTest::addColumn<QString>("amount_b");
    QTest::addColumn<QString>("account_b");
    QTest::addColumn<bool>("same");
    QTest::newRow("trim and case") << "  Bäckerei Muster "
                                   << "-8,40"
                                   << "bäckerei muster"
                                   << "-8,40"
                                   << "" << true;
    QTest::newRow("full lower-case mapping") << "ÄRZTE"
                                             << "1"
                                             << "ärzte"
                                             << "1"
                                             << "" << true;
    QTest::newRow("other party") << "Bäckerei Muster"
                                 << "-8,40"
                                 << "Bäckerei Muster GmbH"
                                 << "-8,40"
                                 << "" << false;
    // The account does not take part: the same booking imported into another account still counts
    // as a duplicate.
    QTest::newRow("other account") << "A"
                                   << "-8,40"
                                   << "A"
                                   << "-8,40"
                                   << "Girokonto" << true;
    // The amounts are equal as numbers but enter the hash as "-0.00" and "0.00", so the hashes
    // differ.
    QTest::newRow("negative zero") << "A"
                                   << "-0,00"
                                   << "A"
                                   << "0,00"
                                   << "" << false;
    // The amount enters with two decimals, so 1.001 and 1.00 both become "1.00".
    QTest::newRow("rounded to cents") << "A"
                                      << "1,001"
                                      << "A"
                                      << "1,00"
                                      << "" << true;
}

void TestFieldParsing::duplicate_hash() {
    QFETCH(QString, party_a);
    QFETCH(QString, amount_a);
    QFETCH(QString, party_b);
    QFETCH(QString, amount_b);
    QFETCH(QString, account_b);
    QFETCH(bool, same);
    QMap<QString, QString> a{{"booking_date", "17.03.2026"}, {"party_name", party_a}, {"amount", amount_a},
                             {"purpose", "Zweck"},           {"currency", "EUR"},     {"value_date", "18.03.2026"}};
    // The copy keeps booking date and purpose equal. Value date, currency and IBAN are then
    // changed for every row, so each row that expects equal hashes also proves that these three
    // are left out.
    QMap<QString, QString> b = a;
    b["party_name"] = party_b;
    b["amount"] = amount_b;
    b["account_name"] = account_b;
    b["value_date"] = "19.03.2026";
    b["currency"] = "USD";
    b["party_iban"] = "DE00";
    const QString ha = compute_duplicate_hash(build_transaction_record(a, ImportOptions{}));
    const QString hb = compute_duplicate_hash(build_transaction_record(b, ImportOptions{}));
    // 64 hexadecimal digits, that is 256 bits.
    QCOMPARE(ha.size(), 64);
    QCOMPARE(ha == hb, same);
}

void TestFieldParsing::duplicate_hash_of_worked_example() {
    const TransactionRecord r = build_transaction_record(template_row(), ImportOptions{});
    // The text joins booking date, amount with two decimals, party and purpose with "|", the last
    // two in lower case. The purpose may contain the separator itself, as it does here.
    QCOMPARE(duplicate_hash_text(r), QStringLiteral("2026-03-17|-8.40|bäckerei muster|kassenzettel brötchen | "
                                                    "notiz: frühstück meeting | belegnr.: k-1001"));
    // Pins the hash of exactly the text above. Any change to that text, even a blank or the letter
    // case, gives another value, and records hashed before the change would no longer match.
    QCOMPARE(compute_duplicate_hash(r),
             QStringLiteral("f7ad3fa2b9c4d099db9ed271ce60bcdaf83a63d804102dd5a115ddfb4c5ea2f1"));
    // Both dates blank: the text begins with the separator.
    const TransactionRecord blank = build_transaction_record(QMap<QString, QString>{{"amount", ""}}, ImportOptions{});
    // Empty parts keep their separators: no date in front, 0.00 for the blank amount, the default
    // party in lower case and an empty purpose at the end.
    QCOMPARE(duplicate_hash_text(blank), QStringLiteral("|0.00|manuelle buchung|"));
    TransactionRecord rounding;
    // The exact binary value is rounded, with ties going to the even digit. 2.675 is stored
    // slightly below that and gives 2.67; 0.125 and 0.375 are exact ties and give 0.12 and 0.38.
    // The amounts are set on the record directly because 1e20, with its 21 digits, could not come
    // through parse_amount.
    for (auto [value, text] : {std::pair{-12.4, "-12.40"},
                               {2.675, "2.67"},
                               {0.125, "0.12"},
                               {0.375, "0.38"},
                               {-0.0, "-0.00"},
                               {1e20, "100000000000000000000.00"}}) {
        rounding.amount = value;
        // Section 1 is the second part, the amount. It stands before the free texts, so a "|" in
        // the purpose cannot shift it.
        QCOMPARE(duplicate_hash_text(rounding).section('|', 1, 1), QString::fromLatin1(text));
    }
}

// Provides a main() without a GUI, so the tests need no display. The .moc file has to be included
// after the class because Q_OBJECT is used in a .cpp file; without it the slots have no
// meta-object code and the program does not link.
QTEST_GUILESS_MAIN(TestFieldParsing)
#include "test_field_parsing.moc"
