// Recurring payments found from the stored bookings: intervals, price
// changes, missed and ended series, and what is not a contract.
#include "app/account_service.h"
#include "app/contract_service.h"
#include "app/database.h"
#include "app/import_service.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

// "yyyy-mm-dd|amount|party[|purpose]" per booking, repeated for each date of `dates`.
QStringList series(const QStringList& dates, const QString& amount, const QString& party,
                   const QString& purpose = QStringLiteral("Beitrag")) {
    // The fields are joined with "|" and split again in detect, so none of them may contain that
    // character. Passing the four strings in one arg call keeps a percent sign in a text from
    // being taken for a placeholder.
    QStringList out;
    for (const QString& d : dates) out << QStringLiteral("%1|%2|%3|%4").arg(d, amount, party, purpose);
    return out;
}

// Both months are included: monthly(2025, 5, 1, 10) gives ten dates from 2025-01-05 to 2025-10-05.
// The day must exist in each month of the range, since an invalid QDate turns into an empty
// string.
QStringList monthly(int year, int day, int from_month, int to_month) {
    QStringList out;
    for (int m = from_month; m <= to_month; ++m) out << QDate(year, m, day).toString(QStringLiteral("yyyy-MM-dd"));
    return out;
}

// Flattens a contract into one string, so a failed comparison shows all checked fields at once.
// Amounts are in cents, and an empty next_date becomes "-" to keep the six parts countable.
QString line_of(const contract_service::Contract& c) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(c.name, c.interval)
        .arg(c.amount)
        .arg(c.yearly)
        .arg(c.next_date.isEmpty() ? QStringLiteral("-") : c.next_date, c.status);
}

}  // namespace

// Both tests send their bookings through the CSV import instead of building them directly, so
// detection works on what the import has stored.
class TestContracts : public QObject {
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
    void price_change_text();
};

// "today" is part of each row because the status depends on it: the same bookings can be running,
// missed or ended. Yearly amounts follow from the interval, for example -5400 * 12 = -64800
// monthly and -12000 * 4 = -48000 quarterly.
void TestContracts::detect_data() {
    QTest::addColumn<QStringList>("bookings");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QStringList>("expected");  // name interval amount yearly next status
    // Bookings on the 3rd or 4th stand for a 2nd that fell on a weekend. The next date must return
    // to the 2nd and the shifts must not break the series.
    QTest::newRow("monthly, dates moved by weekends")
        << series({"2025-01-02", "2025-02-03", "2025-03-03", "2025-04-02", "2025-05-02", "2025-06-02", "2025-07-02",
                   "2025-08-04", "2025-09-02", "2025-10-02", "2025-11-03", "2025-12-02"},
                  "-54,00", "Stadtwerke Musterstadt", "Abschlag Strom")
        << "2025-12-20" << QStringList{"Stadtwerke Musterstadt monatlich -5400 -64800 2026-01-02 aktiv"};
    QTest::newRow("quarterly") << series({"2025-01-15", "2025-04-15", "2025-07-15", "2025-10-15"}, "-120,00",
                                         "Gebäudeversicherung AG")
                               << "2025-12-20"
                               << QStringList{"Gebäudeversicherung AG vierteljaehrlich -12000 -48000 2026-01-15 aktiv"};
    // The last booking is on the 12th because 2025-05-10 was a Saturday; the next date is expected
    // on the 10th again.
    QTest::newRow("yearly") << series({"2023-05-10", "2024-05-10", "2025-05-12"}, "-150,00", "Bundeskasse",
                                      "Kfz-Steuer")
                            << "2025-12-20" << QStringList{"Bundeskasse jaehrlich -15000 -15000 2026-05-10 aktiv"};
    // The newest amount counts for the whole year: -5900 * 12 = -70800, with no averaging over the
    // cheaper months.
    QTest::newRow("a price increase") << series({"2025-01-01", "2025-02-01"}, "-54,00", "Fitnessstudio Aktiv") +
                                             series({"2025-03-01", "2025-04-01"}, "-59,00", "Fitnessstudio Aktiv")
                                      << "2025-04-15"
                                      << QStringList{
                                             "Fitnessstudio Aktiv monatlich -5900 -70800 2025-05-01 preis_geaendert"};
    // Last paid on 2025-10-05, so 2025-11-05 is 15 days overdue. The next date stays on the missed
    // day instead of moving on to December.
    QTest::newRow("a missed payment") << series(monthly(2025, 5, 1, 10), "-12,99", "Streamingdienst") << "2025-11-20"
                                      << QStringList{"Streamingdienst monatlich -1299 -15588 2025-11-05 zahlung_fehlt"};
    // Four due dates, July to October, have passed without a booking. An ended contract has no
    // next date but keeps its yearly amount.
    QTest::newRow("an ended contract") << series(monthly(2025, 1, 1, 6), "-20,00", "Tageszeitung") << "2025-10-20"
                                       << QStringList{"Tageszeitung monatlich -2000 -24000 - beendet"};
    // The gaps alternate evenly between 3 and 4 days, yet with changing amounts and so short a
    // rhythm no contract may come out.
    QTest::newRow("the supermarket is not one")
        << QStringList{"2025-03-01|-23,45|REWE Markt|Einkauf", "2025-03-04|-8,10|REWE Markt|Einkauf",
                       "2025-03-08|-61,20|REWE Markt|Einkauf", "2025-03-11|-15,99|REWE Markt|Einkauf",
                       "2025-03-15|-42,00|REWE Markt|Einkauf", "2025-03-18|-5,49|REWE Markt|Einkauf",
                       "2025-03-22|-33,33|REWE Markt|Einkauf", "2025-03-25|-19,90|REWE Markt|Einkauf",
                       "2025-03-29|-71,05|REWE Markt|Einkauf"}
        << "2025-04-01" << QStringList{};
    // Grouping by name alone would mix both policies into gaps of about two weeks. They must be
    // split by amount and day, with the contract due on the 1st listed first.
    QTest::newRow("two policies of one insurer")
        << series(monthly(2025, 1, 1, 4), "-30,00", "Allianz Versicherung", "Hausrat") +
               series(monthly(2025, 15, 1, 4), "-85,00", "Allianz Versicherung", "Kfz")
        << "2025-04-20"
        << QStringList{"Allianz Versicherung monatlich -3000 -36000 2025-05-01 aktiv",
                       "Allianz Versicherung monatlich -8500 -102000 2025-05-15 aktiv"};
    // Each spelling occurs once, so by name there would be no series at all. The identical CRED+
    // and MREF+ parts tie the three bookings together.
    QTest::newRow("a creditor id joins two spellings")
        << QStringList{"2025-01-03|-39,95|Telekom Deutschland GmbH|Rechnung CRED+DE12ZZZ00000012345 MREF+K-4711",
                       "2025-02-03|-39,95|TELEKOM DEUTSCHLAND|Rechnung CRED+DE12ZZZ00000012345 MREF+K-4711",
                       "2025-03-03|-39,95|Telekom|Rechnung CRED+DE12ZZZ00000012345 MREF+K-4711"}
        << "2025-03-10" << QStringList{"Telekom Deutschland GmbH monatlich -3995 -47940 2025-04-03 aktiv"};
    // Income counts too and keeps its positive sign: 500 * 12 = 6000.
    QTest::newRow("membership fees coming in")
        << series(monthly(2025, 1, 1, 5), "5,00", "Erika Beispiel", "Mitgliedsbeitrag") << "2025-05-10"
        << QStringList{"Erika Beispiel monatlich 500 6000 2025-06-01 aktiv"};
    // May is missing and June carries -20,00 for both months. That is neither a missed payment nor
    // a price change, so the amount stays at -1000.
    QTest::newRow("skipped once and paid double the next month")
        << series(monthly(2025, 10, 1, 4), "-10,00", "Sportverein") + series({"2025-06-10"}, "-20,00", "Sportverein") +
               series(monthly(2025, 10, 7, 9), "-10,00", "Sportverein")
        << "2025-09-20" << QStringList{"Sportverein monatlich -1000 -12000 2025-10-10 aktiv"};
    // The opposite sign keeps the refund out of the series: it changes neither amount nor rhythm
    // and forms no contract of its own.
    QTest::newRow("a refund in the middle of a series")
        << series(monthly(2025, 1, 1, 6), "-54,00", "Stadtwerke Musterstadt") +
               QStringList{"2025-03-20|54,00|Stadtwerke Musterstadt|Erstattung"}
        << "2025-06-10" << QStringList{"Stadtwerke Musterstadt monatlich -5400 -64800 2025-07-01 aktiv"};
}

void TestContracts::detect() {
    QFETCH(QStringList, bookings);
    QFETCH(QString, today);
    QFETCH(QStringList, expected);
    test_support::DataFolder folder;
    const qint64 account = account_service::create_account(QStringLiteral("Giro"));
    QByteArray csv = "Buchungstag;Betrag;Name Zahlungsbeteiligter;Verwendungszweck;Waehrung\r\n";
    for (const QString& b : bookings) {
        const QStringList f = b.split(QLatin1Char('|'));
        const QDate d = QDate::fromString(f[0], QStringLiteral("yyyy-MM-dd"));
        // The pieces follow the column order of the header, so
        // "2025-01-15|-120,00|Gebäudeversicherung AG|Beitrag" becomes
        // "15.01.2025;-120,00;Gebäudeversicherung AG;Beitrag;EUR". Semicolons separate the fields,
        // so the decimal comma needs no quotes.
        csv += QStringLiteral("%1;%2;%3;%4;EUR\r\n")
                   .arg(d.toString(QStringLiteral("dd.MM.yyyy")), f[1], f[2], f[3])
                   .toUtf8();
    }
    const QString path = folder.temp_path(QStringLiteral("konto.csv"));
    test_support::write_file(path, csv);
    import_csv(path, ImportOptions{}, account);
    QStringList got;
    // The date is handed in instead of read from the clock, which keeps the expected statuses
    // valid on whatever day the test runs.
    for (const auto& c : contract_service::detect(account, today)) got << line_of(c);
    // Compares the whole list, so an extra contract or a different order fails as well.
    QCOMPARE(got, expected);
}

void TestContracts::price_change_text() {
    test_support::DataFolder folder;
    const qint64 account = account_service::create_account(QStringLiteral("Giro"));
    QByteArray csv = "Buchungstag;Betrag;Name Zahlungsbeteiligter;Verwendungszweck;Waehrung\r\n";
    // Each entry holds only date and amount; the loop appends the columns that are the same for
    // all four bookings.
    for (const char* row : {"01.01.2025;-54,00", "01.02.2025;-54,00", "01.03.2025;-59,00", "01.04.2025;-59,00"}) {
        csv += QByteArray(row) + ";Fitnessstudio Aktiv;Beitrag;EUR\r\n";
    }
    const QString path = folder.temp_path(QStringLiteral("fitness.csv"));
    test_support::write_file(path, csv);
    import_csv(path, ImportOptions{}, account);
    const auto contracts = contract_service::detect(account, QStringLiteral("2025-04-15"));
    // A failed check leaves the test here, so front() isn't reached on an empty list; the
    // has_value check does the same for the optional.
    QCOMPARE(int(contracts.size()), 1);
    QVERIFY(contracts.front().price_change.has_value());
    // The date is that of the first booking at the new price, and the rise is 5 / 54 = 9.26 %,
    // rounded to one decimal.
    QCOMPARE(contracts.front().price_change->text,
             QStringLiteral("Preiserhöhung am 01.03.2025: 54,00 € → 59,00 € (+9,3 %)"));
    // Costs are reported as a positive sum, 5900 * 12 = 70800, although the contract's own yearly
    // amount is negative.
    QCOMPARE(contract_service::yearly_cost_of_running(contracts), qint64(70800));
}

QTEST_GUILESS_MAIN(TestContracts)
#include "test_contracts.moc"
