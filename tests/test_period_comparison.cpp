/*
 * Checks how reporting::compare_periods finds the period to compare with and how it sets the sums
 * per category of both periods against each other. One data-driven test covers the dates and
 * labels without any bookings. The others book amounts around the edges of the periods and then
 * look at the rows, whose difference is current minus compared amount. Each test sets up its own
 * data folder before it touches categories or bookings, so they can run in any order.
 */
#include "app/database.h"
#include "app/reporting.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting_fixture;

// The class has no fields: all data lives in the local folder of each test and ends with it.
class TestPeriodComparison : public QObject {
    Q_OBJECT
private slots:
    // Qt Test links this to comparison_periods by the ending _data, calls it first and then runs
    // the test once for each row. Renaming one of the two means renaming both.
    void comparison_periods_data();
    void comparison_periods();
    void rows_amounts_and_order();
    void swapped_period();
    void previous_year_never_overlaps();
    void same_name_two_kinds();
    void value_basis_and_account();
};

void TestPeriodComparison::comparison_periods_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("mode_label");
    QTest::addColumn<QString>("current_label");
    QTest::addColumn<QString>("compare_label");
    // 1 to 15 March are 15 days and no calendar unit, so the 15 days right before are taken: 15 to
    // 29 February, as 2024 is a leap year.
    QTest::newRow("previous period half month") << "2024-03-01"
                                                << "2024-03-15"
                                                << "previous_period"
                                                << "Vorperiode"
                                                << "01.03.2024 bis 15.03.2024"
                                                << "15.02.2024 bis 29.02.2024";
    // A whole quarter moves by quarter and not by days. The first quarter of 2024 has 91 days, the
    // one before has 92, so counting days would start at 2 October and miss one.
    QTest::newRow("previous period quarter") << "2024-01-01"
                                             << "2024-03-31"
                                             << "previous_period"
                                             << "Vorperiode"
                                             << "01.01.2024 bis 31.03.2024"
                                             << "01.10.2023 bis 31.12.2023";
    // A whole calendar month, quarter or year compares with the whole one before it.
    QTest::newRow("previous period whole month") << "2025-11-01"
                                                 << "2025-11-30"
                                                 << "previous_period"
                                                 << "Vorperiode"
                                                 << "01.11.2025 bis 30.11.2025"
                                                 << "01.10.2025 bis 31.10.2025";
    // March has 31 days, February 2024 only 29. Counting days would reach back to 30 January; the
    // whole month before starts on the first.
    QTest::newRow("previous period of March in a leap year") << "2024-03-01"
                                                             << "2024-03-31"
                                                             << "previous_period"
                                                             << "Vorperiode"
                                                             << "01.03.2024 bis 31.03.2024"
                                                             << "01.02.2024 bis 29.02.2024";
    // The month before January lies in the year before, so the step has to carry over into
    // December 2024.
    QTest::newRow("previous period of January") << "2025-01-01"
                                                << "2025-01-31"
                                                << "previous_period"
                                                << "Vorperiode"
                                                << "01.01.2025 bis 31.01.2025"
                                                << "01.12.2024 bis 31.12.2024";
    // The second quarter has 91 days, the first one of 2025 only 90. Counting days would start at
    // 31 December 2024.
    QTest::newRow("previous period whole second quarter") << "2025-04-01"
                                                          << "2025-06-30"
                                                          << "previous_period"
                                                          << "Vorperiode"
                                                          << "01.04.2025 bis 30.06.2025"
                                                          << "01.01.2025 bis 31.03.2025";
    // 2024 has 366 days and 2023 has 365, so counting days would pull in 31 December 2022.
    QTest::newRow("previous period whole year") << "2024-01-01"
                                                << "2024-12-31"
                                                << "previous_period"
                                                << "Vorperiode"
                                                << "01.01.2024 bis 31.12.2024"
                                                << "01.01.2023 bis 31.12.2023";
    // Two whole months are no calendar unit: as many days right before.
    QTest::newRow("previous period of two months") << "2025-10-01"
                                                   << "2025-11-30"
                                                   << "previous_period"
                                                   << "Vorperiode"
                                                   << "01.10.2025 bis 30.11.2025"
                                                   << "01.08.2025 bis 30.09.2025";
    // Starting on the second makes it an ordinary span of 29 days, although it ends with the
    // month. The 29 days before it run from 4 October to 1 November.
    QTest::newRow("previous period of a month not from the first") << "2025-11-02"
                                                                   << "2025-11-30"
                                                                   << "previous_period"
                                                                   << "Vorperiode"
                                                                   << "02.11.2025 bis 30.11.2025"
                                                                   << "04.10.2025 bis 01.11.2025";
    // An unknown mode is treated like previous_period and gets its label. A single day is compared
    // with the day before, here the leap day.
    QTest::newRow("one day") << "2024-03-01"
                             << "2024-03-01"
                             << "irgendwas"
                             << "Vorperiode"
                             << "01.03.2024 bis 01.03.2024"
                             << "29.02.2024 bis 29.02.2024";
    // In this mode the start moves back by one year to the same day and month, and the length of
    // 15 days stays the same.
    QTest::newRow("previous year") << "2024-03-01"
                                   << "2024-03-15"
                                   << "previous_year"
                                   << "Vorjahreszeitraum"
                                   << "01.03.2024 bis 15.03.2024"
                                   << "01.03.2023 bis 15.03.2023";
    // 2023 has no 29 February. The end becomes 1 March, which keeps the length of 29 days, instead
    // of falling back to the 28th.
    QTest::newRow("previous year leap day end") << "2024-02-01"
                                                << "2024-02-29"
                                                << "previous_year"
                                                << "Vorjahreszeitraum"
                                                << "01.02.2024 bis 29.02.2024"
                                                << "01.02.2023 bis 01.03.2023";
    // With the leap day as start, the period begins on 1 March 2023. The end moves along to 11
    // March, not 10 March, so that both sides have 11 days.
    QTest::newRow("previous year leap day start") << "2024-02-29"
                                                  << "2024-03-10"
                                                  << "previous_year"
                                                  << "Vorjahreszeitraum"
                                                  << "29.02.2024 bis 10.03.2024"
                                                  << "01.03.2023 bis 11.03.2023";
    // Neither year is a leap year, so the same dates and the same 365 days fit without any
    // adjustment.
    QTest::newRow("previous year whole year") << "2023-01-01"
                                              << "2023-12-31"
                                              << "previous_year"
                                              << "Vorjahreszeitraum"
                                              << "01.01.2023 bis 31.12.2023"
                                              << "01.01.2022 bis 31.12.2022";
    // The year before always ends the day before the chosen period begins.
    QTest::newRow("previous year of a year ending on a leap day") << "2023-03-01"
                                                                  << "2024-02-29"
                                                                  << "previous_year"
                                                                  << "Vorjahreszeitraum"
                                                                  << "01.03.2023 bis 29.02.2024"
                                                                  << "01.03.2022 bis 28.02.2023";
    // The chosen period has 367 days. Counted from 1 March 2022 as many days would end on 2 March
    // 2023, inside the chosen period, so the comparison stops on 28 February, the day before it
    // begins.
    QTest::newRow("previous year of more than a year") << "2023-03-01"
                                                       << "2024-03-01"
                                                       << "previous_year"
                                                       << "Vorjahreszeitraum"
                                                       << "01.03.2023 bis 01.03.2024"
                                                       << "01.03.2022 bis 28.02.2023";
}

void TestPeriodComparison::comparison_periods() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, mode);
    QFETCH(QString, mode_label);
    QFETCH(QString, current_label);
    QFETCH(QString, compare_label);
    test_support::DataFolder folder;
    const auto result = reporting::compare_periods(from, to, 3, mode);
    // The mode comes back exactly as it was passed in, even an unknown one like "irgendwas"; only
    // the label shows which rule was used.
    QCOMPARE(result.mode, mode);
    QCOMPARE(result.mode_label, mode_label);
    QCOMPARE(result.current_label, current_label);
    QCOMPARE(result.compare_label, compare_label);
    // Nothing is booked in the fresh folder, so there must be no rows, not rows with zeros for
    // each category.
    QVERIFY(result.rows.empty());
}

// Rows are ordered by the size of the difference without its sign: 80.1, 50, 30, 0. With the sign,
// the 0 of "Einnahmen" would come before the -30 of "Tanken".
void TestPeriodComparison::rows_amounts_and_order() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    const qint64 einnahmen = category_id(QStringLiteral("Einnahmen"));
    const qint64 reisen = category_id(QStringLiteral("Reisen"));
    // Comparison period 15 to 29 February 2024.
    book(QStringLiteral("2024-02-15"), -150, lebensmittel);
    // One day before the comparison period. Both periods include their first and last day, which
    // the bookings on 15 and 29 February and on 1 and 15 March confirm. The large amounts of the
    // bookings outside would stand out in any sum.
    book(QStringLiteral("2024-02-14"), -999, lebensmittel);  // outside both periods
    book(QStringLiteral("2024-02-29"), -80.1, reisen);       // only in the comparison period
    book(QStringLiteral("2024-02-20"), 1000, einnahmen);
    // Chosen period 1 to 15 March 2024.
    book(QStringLiteral("2024-03-15"), -100, lebensmittel);
    book(QStringLiteral("2024-03-01"), -30, tanken);
    book(QStringLiteral("2024-03-02"), 1000, einnahmen);
    book(QStringLiteral("2024-03-16"), -5000, tanken);  // outside

    const auto result = reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"));
    QCOMPARE(result.rows.size(), size_t(4));
    const auto& r0 = result.rows[0];
    QCOMPARE(r0.category_name, QStringLiteral("Reisen"));
    QCOMPARE(r0.current_amount, 0.0);
    QCOMPARE(r0.compare_amount, -80.1);
    // 0 - (-80.1) = 80.1: for an expense, a positive difference means that less was spent than
    // before.
    QCOMPARE(r0.delta_amount, 80.1);
    QCOMPARE(result.rows[1].category_name, QStringLiteral("Lebensmittel"));
    QCOMPARE(result.rows[1].current_amount, -100.0);
    QCOMPARE(result.rows[1].compare_amount, -150.0);
    QCOMPARE(result.rows[1].delta_amount, 50.0);
    QCOMPARE(result.rows[2].category_name, QStringLiteral("Tanken"));
    QCOMPARE(result.rows[2].delta_amount, -30.0);
    QCOMPARE(result.rows[3].category_name, QStringLiteral("Einnahmen"));
    QCOMPARE(result.rows[3].category_kind, QStringLiteral("income"));
    // A category with equal amounts on both sides keeps its row, at the end. QCOMPARE allows
    // doubles a tolerance relative to their size, which is none at zero, so 1000 - 1000 has to
    // come out as exactly 0.
    QCOMPARE(result.rows[3].delta_amount, 0.0);
}

// The later date is given first. The bounds are put in order before anything else, so the labels,
// the comparison period and the sign of the difference are the same as for the right order: -20 -
// (-25) = 5.
void TestPeriodComparison::swapped_period() {
    test_support::DataFolder folder;
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    book(QStringLiteral("2024-03-05"), -20, tanken);
    book(QStringLiteral("2024-02-20"), -25, tanken);
    const auto result = reporting::compare_periods(QStringLiteral("2024-03-15"), QStringLiteral("2024-03-01"));
    QCOMPARE(result.current_label, QStringLiteral("01.03.2024 bis 15.03.2024"));
    QCOMPARE(result.compare_label, QStringLiteral("15.02.2024 bis 29.02.2024"));
    QCOMPARE(result.rows.size(), size_t(1));
    QCOMPARE(result.rows[0].delta_amount, 5.0);
}

// The chosen period has 366 days because it ends on a leap day. A comparison of the same length
// from 1 March 2022 would include 1 March 2023, and the -40 booked on that day would count on both
// sides, making the compared amount -50 instead of -10.
void TestPeriodComparison::previous_year_never_overlaps() {
    test_support::DataFolder folder;
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    book(QStringLiteral("2023-03-01"), -40, tanken);  // first day of the chosen period
    book(QStringLiteral("2023-02-28"), -10, tanken);  // last day of the year before
    const auto result = reporting::compare_periods(QStringLiteral("2023-03-01"), QStringLiteral("2024-02-29"), 3,
                                                   QStringLiteral("previous_year"));
    QCOMPARE(result.rows.size(), size_t(1));
    QCOMPARE(result.rows[0].current_amount, -40.0);
    QCOMPARE(result.rows[0].compare_amount, -10.0);
    QCOMPARE(result.rows[0].delta_amount, -30.0);
}

// An income category below an expense category. At level 1 both go by the name of the parent,
// "Verein", but rows are kept apart by kind as well as by name, so income and expenses are not
// netted into one sum.
void TestPeriodComparison::same_name_two_kinds() {
    test_support::DataFolder folder;
    const qint64 verein = add_category(QStringLiteral("Verein"), QStringLiteral("expense"));
    const qint64 beitrag = add_category(QStringLiteral("Beitrag"), QStringLiteral("income"), verein);
    book(QStringLiteral("2024-03-02"), -40, verein);
    book(QStringLiteral("2024-03-03"), 60, beitrag);
    book(QStringLiteral("2024-02-20"), 10, beitrag);
    const auto level1 = reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"), 1);
    QCOMPARE(level1.rows.size(), size_t(2));
    QCOMPARE(level1.rows[0].category_name, QStringLiteral("Verein"));
    QCOMPARE(level1.rows[0].category_kind, QStringLiteral("income"));
    // Income: 60 - 10 = 50. The expense row has no booking in February and gives -40 - 0 = -40, so
    // it follows as the smaller difference.
    QCOMPARE(level1.rows[0].delta_amount, 50.0);
    QCOMPARE(level1.rows[1].category_kind, QStringLiteral("expense"));
    QCOMPARE(level1.rows[1].delta_amount, -40.0);
    const auto level3 = reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"), 3);
    // At level 3 the name is the whole path from the parent down, and the row with the difference
    // of 50 is still the first.
    QCOMPARE(level3.rows[0].category_name, QStringLiteral("Verein > Beitrag"));
}

// Whether a booking belongs to the chosen or to the compared period depends on the date that is
// asked for, and the account filter has to hold for both periods.
void TestPeriodComparison::value_basis_and_account() {
    test_support::DataFolder folder;
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    // Filled in by hand because the two dates have to differ: booked on the last day of the
    // comparison period, valued on the first day of the chosen one.
    Booking b;
    b.booking_date = QStringLiteral("2024-02-29");
    b.value_date = QStringLiteral("2024-03-01");
    b.amount = -70;
    b.category_id = tanken;
    add_booking(b);
    book(QStringLiteral("2024-03-02"), -11, tanken, kasse);
    // Without further arguments the booking date decides, so the -70 count for February and only
    // the -11 for March.
    const auto by_booking = reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"));
    QCOMPARE(by_booking.rows[0].current_amount, -11.0);
    QCOMPARE(by_booking.rows[0].compare_amount, -70.0);
    const auto by_value =
        reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"), 3,
                                   QStringLiteral("previous_period"), std::nullopt, QStringLiteral("value"));
    // By value date both bookings fall into March: -70 - 11 = -81, and nothing is left for the
    // comparison.
    QCOMPARE(by_value.rows[0].current_amount, -81.0);
    QCOMPARE(by_value.rows[0].compare_amount, 0.0);
    const auto only_kasse = reporting::compare_periods(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-15"), 3,
                                                       QStringLiteral("previous_period"), kasse);
    QCOMPARE(only_kasse.rows.size(), size_t(1));
    // The -70 belong to another account, so they must be missing from the compared amount as well.
    QCOMPARE(only_kasse.rows[0].compare_amount, 0.0);
    QCOMPARE(only_kasse.rows[0].delta_amount, -11.0);
}

// Dates and sums need no window system, so a plain core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestPeriodComparison)
#include "test_period_comparison.moc"
