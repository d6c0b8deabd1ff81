// The figures of one read (category_summaries, report_figures and the wrappers over
// them) against the separate per-period summaries, to the bit and in row order, on
// a seeded database with split bookings, several accounts and value dates.
#include "app/database.h"
#include "app/reporting.h"
#include "app/reporting/period_buckets.h"
#include "app/reporting/report_figures.h"
#include "app/reports_view_service.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>

using namespace reporting_fixture;

namespace {

// Seeds one database with some nine hundred random bookings, then obtains the same figures in two
// ways and demands identical names, row order and bits. One way asks for several periods or the
// whole report together; the other calls category_summary period by period and joins the results
// with the reporting helpers. The seeded data is shared: initTestCase fills it once, the two
// data-driven tests read it, and empty_database comes last because its own data folder takes over.
// This fixed day is passed as today, so the preset periods do not move with the calendar.
const QDate TODAY(2024, 5, 17);

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Seventeen significant digits identify a double, so two totals that differ in their last bit also
// print differently; with fewer digits a failure could show two equal rows.
QString describe(const reporting::CategorySummaryRow& row) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(row.category_name, row.category_kind)
        .arg(row.booking_count)
        .arg(row.total_amount, 0, 'g', 17);
}

// Row by row: names, kinds, counts and the totals' bits.
bool same_summary(const std::vector<reporting::CategorySummaryRow>& actual,
                  const std::vector<reporting::CategorySummaryRow>& expected, QString& difference) {
    // The size check comes first because the loop takes its limit from actual and indexes expected
    // with it. difference is written only on the way to a false result.
    if (actual.size() != expected.size()) {
        difference = QStringLiteral("%1 rows instead of %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (a.category_name != e.category_name || a.category_kind != e.category_kind ||
            a.booking_count != e.booking_count || !same_bits(a.total_amount, e.total_amount)) {
            difference = QStringLiteral("row %1: %2 instead of %3").arg(i).arg(describe(a), describe(e));
            return false;
        }
    }
    return true;
}

// A failing QCOMPARE or QVERIFY returns from this helper, not from the test that called it: the
// test is marked as failed, but its later checks still run. The row count check also keeps the
// loop from indexing past the end of expected.
void compare_comparisons(const reporting::PeriodComparison& actual, const reporting::PeriodComparison& expected) {
    QCOMPARE(actual.mode, expected.mode);
    QCOMPARE(actual.mode_label, expected.mode_label);
    QCOMPARE(actual.current_label, expected.current_label);
    QCOMPARE(actual.compare_label, expected.compare_label);
    QCOMPARE(actual.rows.size(), expected.rows.size());
    for (size_t i = 0; i < actual.rows.size(); ++i) {
        const auto& a = actual.rows[i];
        const auto& e = expected.rows[i];
        QCOMPARE(a.category_name, e.category_name);
        QCOMPARE(a.category_kind, e.category_kind);
        QVERIFY(same_bits(a.current_amount, e.current_amount));
        QVERIFY(same_bits(a.compare_amount, e.compare_amount));
        QVERIFY(same_bits(a.delta_amount, e.delta_amount));
    }
}

// Rows are matched by index and not by name, so the order of the budgets is part of what is
// compared.
void compare_budgets(const std::vector<reporting::BudgetSummaryRow>& actual,
                     const std::vector<reporting::BudgetSummaryRow>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        QCOMPARE(a.category_name, e.category_name);
        QCOMPARE(a.anchor_date, e.anchor_date);
        QCOMPARE(a.current_month_label, e.current_month_label);
        // The ten amounts are all doubles, so one list of member pointers covers them and a.*field
        // reads the same member from both rows. The failure text names the category, not the
        // member.
        for (auto field :
             {&reporting::BudgetSummaryRow::current_month_actual, &reporting::BudgetSummaryRow::current_month_delta,
              &reporting::BudgetSummaryRow::previous_month_actual, &reporting::BudgetSummaryRow::previous_month_delta,
              &reporting::BudgetSummaryRow::current_quarter_actual, &reporting::BudgetSummaryRow::current_quarter_delta,
              &reporting::BudgetSummaryRow::previous_quarter_actual,
              &reporting::BudgetSummaryRow::previous_quarter_delta, &reporting::BudgetSummaryRow::current_year_actual,
              &reporting::BudgetSummaryRow::current_year_delta}) {
            QVERIFY2(same_bits(a.*field, e.*field), qPrintable(a.category_name));
        }
    }
}

// The rows hold a history list of their own, whose length is checked per row before its entries
// are compared by index.
void compare_histories(const reporting::BudgetHistory& actual, const reporting::BudgetHistory& expected) {
    QCOMPARE(actual.mode, expected.mode);
    QCOMPARE(actual.labels, expected.labels);
    QCOMPARE(actual.anchor_date, expected.anchor_date);
    QCOMPARE(actual.rows.size(), expected.rows.size());
    for (size_t i = 0; i < actual.rows.size(); ++i) {
        QCOMPARE(actual.rows[i].category_name, expected.rows[i].category_name);
        QCOMPARE(actual.rows[i].history.size(), expected.rows[i].history.size());
        for (size_t h = 0; h < actual.rows[i].history.size(); ++h) {
            QCOMPARE(actual.rows[i].history[h].label, expected.rows[i].history[h].label);
            QVERIFY(same_bits(actual.rows[i].history[h].actual, expected.rows[i].history[h].actual));
            QVERIFY(same_bits(actual.rows[i].history[h].delta, expected.rows[i].history[h].delta));
        }
    }
}

// The reference: one category_summary per period, as the evaluations read them before.
std::map<QString, std::vector<reporting::CategorySummaryRow>> separate_summaries(
    const std::vector<std::pair<QString, reporting::PeriodBounds>>& periods, std::optional<qint64> account_id,
    const QString& basis) {
    std::map<QString, std::vector<reporting::CategorySummaryRow>> summaries;
    for (const auto& [name, bounds] : periods) {
        // A name that occurs again is not read a second time and keeps the bounds it had first, so
        // equal names have to mean equal periods.
        if (summaries.count(name)) continue;
        summaries[name] = reporting::category_summary(bounds.first.toString(Qt::ISODate),
                                                      bounds.last.toString(Qt::ISODate), 3, account_id, basis);
    }
    return summaries;
}

// Bookings and split parts written in one transaction: one commit for the whole set
// instead of one per row. The rows are those add_booking and add_split write.
class BulkSeeder {
public:
    // Members are initialised in the order of their declaration, so add_import has run before this
    // object opens its connection. Keep import_id_ ahead of conn_ when changing the fields.
    BulkSeeder() : import_id_(add_import()), conn_(database::get_connection()) {}

    // Returns what execute gives for the insert, which split() takes as the booking's id. The
    // counter yields hash-1, hash-2 and so on, so no two bookings of one seeder share a
    // duplicate_hash.
    qint64 booking(const Booking& b) {
        return conn_.execute(
            QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, amount,"
                           " currency, category_id, manual_changed, duplicate_hash)"
                           " VALUES (?, ?, ?, ?, ?, 'EUR', ?, 0, ?)"),
            {import_id_, seeding::opt(b.account_id), seeding::opt(b.booking_date), seeding::opt(b.value_date), b.amount,
             seeding::opt(b.category_id), QStringLiteral("hash-%1").arg(++counter_)});
    }

    // As a split does: the booking's own category is cleared.
    void split(qint64 transaction_id, int split_order, qint64 category, double amount) {
        // Runs again for each part of the same booking. The repeats set the same values, so
        // callers need no separate first step before adding parts.
        conn_.execute(QStringLiteral("UPDATE transactions SET category_id = NULL, manual_changed = 1 WHERE id = ?"),
                      {transaction_id});
        conn_.execute(QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount)"
                                     " VALUES (?, ?, ?, ?)"),
                      {transaction_id, split_order, category, amount});
    }

    // Until this runs, other connections do not see the rows. Call it after the last booking and
    // before anything else uses the database, as SQLite admits one writer at a time.
    void commit() { conn_.commit(); }

private:
    qint64 import_id_;
    database::Connection conn_;
    int counter_ = 0;
};

// Amounts with cents whose sums depend on the order of addition.
double cents(std::mt19937& rng, int low, int high) {
    // Both limits are inclusive and given in cents: cents(rng, 1, 90000) gives 0.01 to 900.00.
    // Most such values have no exact binary form, so additions round.
    return double(std::uniform_int_distribution<int>(low, high)(rng)) / 100.0;
}

}  // namespace

class TestReportFigures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void summaries_of_period_sets_data();
    void summaries_of_period_sets();
    void figures_of_the_tab_data();
    void figures_of_the_tab();
    void empty_database();  // last: it moves the data folder

private:
    // Held as a member so that the seeded folder outlives initTestCase and is still there for the
    // tests that follow.
    std::unique_ptr<test_support::DataFolder> folder_;
    // The id is known only once the account is inserted; test rows refer to it as account 2.
    qint64 second_account_ = 0;
};

void TestReportFigures::initTestCase() {
    folder_ = std::make_unique<test_support::DataFolder>();
    second_account_ =
        database::execute(QStringLiteral("INSERT INTO accounts (name) VALUES (?)"), {QStringLiteral("Tagesgeld")});
    const qint64 third_account =
        database::execute(QStringLiteral("INSERT INTO accounts (name) VALUES (?)"), {QStringLiteral("Kreditkarte")});

    // Three levels, a name used under two parents and at the top with another kind.
    const qint64 wohnen = add_category(QStringLiteral("Wohnen Test"), QStringLiteral("expense"));
    const qint64 miete = add_category(QStringLiteral("Miete"), QStringLiteral("expense"), wohnen);
    const qint64 kalt = add_category(QStringLiteral("Kaltmiete"), QStringLiteral("expense"), miete);
    const qint64 neben = add_category(QStringLiteral("Nebenkosten"), QStringLiteral("expense"), miete);
    const qint64 sonst_wohnen = add_category(QStringLiteral("Sonstiges"), QStringLiteral("expense"), wohnen);
    const qint64 essen = add_category(QStringLiteral("Essen Test"), QStringLiteral("expense"));
    const qint64 markt = add_category(QStringLiteral("Supermarkt"), QStringLiteral("expense"), essen);
    const qint64 sonst_essen = add_category(QStringLiteral("Sonstiges"), QStringLiteral("expense"), essen);
    const qint64 lohn = add_category(QStringLiteral("Lohn Test"), QStringLiteral("income"));
    const qint64 bonus = add_category(QStringLiteral("Bonus"), QStringLiteral("income"), lohn);
    const qint64 umbuchung = add_category(QStringLiteral("Umbuchung Test"), QStringLiteral("neutral"));
    // Together with the two above it gives three categories that a bare name, compared without
    // case, cannot tell apart.
    const qint64 sonst_top = add_category(QStringLiteral("sonstiges"), QStringLiteral("income"));
    const std::vector<qint64> categories{wohnen, miete,       kalt, neben, sonst_wohnen, essen,
                                         markt,  sonst_essen, lohn, bonus, umbuchung,    sonst_top};

    // The fixed seed repeats the same sequence on each run, so a failing row can be reproduced.
    // Adding, removing or reordering a draw below changes the bookings after it.
    std::mt19937 rng(4711);
    const std::vector<std::optional<qint64>> accounts{1, second_account_, third_account, std::nullopt};
    const QDate first(2022, 11, 1);
    BulkSeeder seeder;
    for (int i = 0; i < 900; ++i) {
        Booking b;
        // Offsets 0 to 560 cover 2022-11-01 to 2024-05-14, three days before TODAY. With a shift
        // of up to 4 a value date can reach 2024-05-18, one day after it.
        const QDate day = first.addDays(std::uniform_int_distribution<int>(0, 560)(rng));
        b.booking_date = day.toString(Qt::ISODate);
        const int value_shift = std::uniform_int_distribution<int>(-1, 4)(rng);
        // Some without value date; value dates may fall into the next month.
        if (value_shift >= 0) b.value_date = day.addDays(value_shift).toString(Qt::ISODate);
        b.account_id = accounts[size_t(i % 4)];
        // The upper limit is included: 0 to 11 pick a category and 12 leaves the booking without
        // one.
        const int pick = std::uniform_int_distribution<int>(0, int(categories.size()))(rng);
        if (pick < int(categories.size())) b.category_id = categories[size_t(pick)];
        // Picks 8 to 11 are lohn, bonus, umbuchung and sonst_top and get 1.00 to 2500.00; the
        // others, including the pick without category, get -0.01 to -900.00. The numbers are
        // positions in categories, so a change to that list must be carried over here.
        b.amount = (pick >= 8 && pick <= 11) ? cents(rng, 100, 250000) : -cents(rng, 1, 90000);
        const qint64 id = seeder.booking(b);
        // Takes i = 0, 9, 18 up to 891, which makes 100 split bookings. As 9 and 4 share no
        // factor, they are spread over all four account choices.
        if (i % 9 == 0) {
            // Two or three parts; part categories differ from the booking's own.
            const int parts = 2 + i % 2;
            // rest holds what the earlier parts have left, and the last part takes it, so the
            // parts add up to the booking apart from rounding. A booking of -5.00 with a first
            // part of -30.00 and one more part ends with 25.00, so opposite signs occur as well.
            double rest = b.amount;
            for (int p = 1; p <= parts; ++p) {
                const double part = p == parts ? rest : -cents(rng, 1, 20000);
                rest -= part;
                // The step of 3 gives offsets 3, 6 and 9 among 12 categories, never 0, so no part
                // lands in the picked category and no two parts share one. For pick 12 the first
                // part goes to (12 + 3) % 12 = 3, neben.
                seeder.split(id, p, categories[size_t((pick + p * 3) % int(categories.size()))], part);
            }
        }
    }
    // Dates the period filter compares as text: with a time, and none at all.
    Booking timed;
    // As text, 2024-03-31 23:59 sorts after 2024-03-31, so an upper bound of the bare day leaves
    // it out. The value date falls in April, so the date basis decides the month.
    timed.booking_date = QStringLiteral("2024-03-31 23:59");
    timed.value_date = QStringLiteral("2024-04-01T00:10");
    timed.amount = -12.34;
    timed.category_id = markt;
    seeder.booking(timed);
    Booking undated;
    // Without either date it shows whether both ways treat a missing date alike, with bounds and
    // without.
    undated.amount = -7.77;
    undated.category_id = markt;
    seeder.booking(undated);
    Booking value_only;
    value_only.value_date = QStringLiteral("2024-02-10");
    value_only.amount = -3.33;
    value_only.category_id = kalt;
    seeder.booking(value_only);
    seeder.commit();

    // Five budgets, the number figures_of_the_tab expects. wohnen and its child miete both have
    // one, so nested budgets are covered, as are an income and a neutral category.
    add_budget(wohnen, 900.0);
    add_budget(miete, 750.0);
    add_budget(markt, 3600.0, QStringLiteral("yearly"));
    add_budget(lohn, 2500.0);
    add_budget(umbuchung, 10.0);
}

void TestReportFigures::summaries_of_period_sets_data() {
    QTest::addColumn<QStringList>("bounds");  // from;to;level per period, "" for no bound
    QTest::addColumn<QString>("basis");
    QTest::addColumn<int>("account");  // 0 all, 1 the first, 2 the second account
    // March lies in the first period and appears twice more, with levels 1 and 3, so one read must
    // group the same bookings differently per period. The third period starts before the first and
    // ends inside it.
    const QStringList overlapping{"2024-01-01;2024-03-31;3", "2024-03-01;2024-03-31;1", "2023-12-15;2024-02-14;2",
                                  "2024-03-01;2024-03-31;3"};
    QTest::newRow("overlapping value") << overlapping << "value" << 0;
    QTest::newRow("overlapping booking") << overlapping << "booking" << 0;
    QTest::newRow("overlapping one account") << overlapping << "value" << 2;
    // An empty field leaves that side open: the first entry has no bounds at all, the second no
    // end and the third no start.
    const QStringList open{";;3", "2024-04-01;;2", ";2023-06-30;1", "2024-03-31;2024-04-01;3"};
    QTest::newRow("open bounds value") << open << "value" << 0;
    QTest::newRow("open bounds booking") << open << "booking" << 1;
    // No seeded date falls in 2030, so the last period has no bookings and still needs its own
    // entry in the result.
    const QStringList apart{"2022-11-01;2022-11-30;3", "2024-05-01;2024-05-17;3", "2030-01-01;2030-12-31;2"};
    QTest::newRow("far apart and empty") << apart << "value" << 0;
    // The ends are cut inside a day. As text, 2024-04-01T00:10 sorts after 2024-04-01T, so the
    // timed value date lies just outside the second period.
    QTest::newRow("text dates") << QStringList{"2024-03-31;2024-03-31 23:59;3", "2024-04-01;2024-04-01T;3"} << "value"
                                << 0;
    // A start of 2024-03-31 with a trailing space sorts after the bare day but before 2024-03-31
    // 23:59, so the timed booking is in and bookings of that bare day are out.
    QTest::newRow("text dates booking") << QStringList{"2024-03-31;2024-03-31 23:59;3", "2024-03-31 ;;3"} << "booking"
                                        << 0;
}

void TestReportFigures::summaries_of_period_sets() {
    QFETCH(QStringList, bounds);
    QFETCH(QString, basis);
    QFETCH(int, account);
    const std::optional<qint64> account_id =
        account == 0 ? std::nullopt : std::optional<qint64>(account == 1 ? 1 : second_account_);
    std::vector<reporting::SummaryPeriod> periods;
    for (const QString& bound_text : bounds) {
        // split keeps empty fields, so ";;3" still gives three parts and the level stays at index
        // 2.
        const QStringList parts = bound_text.split(QLatin1Char(';'));
        reporting::SummaryPeriod period;
        if (!parts[0].isEmpty()) period.date_from = parts[0];
        if (!parts[1].isEmpty()) period.date_to = parts[1];
        period.report_level = parts[2].toInt();
        periods.push_back(period);
    }
    const auto together = reporting::category_summaries(periods, account_id, basis);
    // Results are matched to the periods by position, so the count is checked before together[i]
    // is used.
    QCOMPARE(together.size(), periods.size());
    for (size_t i = 0; i < periods.size(); ++i) {
        const auto alone = reporting::category_summary(periods[i].date_from, periods[i].date_to,
                                                       periods[i].report_level, account_id, basis);
        QString difference;
        QVERIFY2(same_summary(together[i], alone, difference),
                 qPrintable(QStringLiteral("period %1: %2").arg(bounds[qsizetype(i)], difference)));
    }
}

void TestReportFigures::figures_of_the_tab_data() {
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("basis");
    const QStringList compares{"none", "previous_period", "previous_year"};
    const QStringList histories{"none", "months", "quarters"};
    int n = 0;
    for (const reports_view::PeriodPreset& preset : reports_view::PERIOD_PRESETS) {
        for (int level = 1; level <= 3; ++level) {
            // n counts rows and a preset has three levels, so the comparison goes with the level:
            // 1 runs with none, 2 with previous_period, 3 with previous_year.
            const QString& compare = compares[n % 3];
            // n / 3 is the preset's position and shifts the history by one per preset. Row 1 gives
            // (0 + 1) % 3 = 1, months; row 4, the same level of the next preset, gives (1 + 4) % 3
            // = 2, quarters. Three presets in a row thus meet all nine pairs of comparison and
            // history.
            const QString& history = histories[(n / 3 + n) % 3];
            // The test for 2 comes first: row 19 fits both 19 % 4 == 3 and 19 % 5 == 4 and gets
            // the second account.
            const int account = n % 4 == 3 ? 2 : (n % 5 == 4 ? 1 : 0);
            const QString basis = n % 7 == 6 ? QStringLiteral("booking") : QStringLiteral("value");
            QTest::addRow("%s level %d %s %s", qPrintable(preset.key), level, qPrintable(compare), qPrintable(history))
                << preset.key << level << compare << history << account << basis;
            ++n;
        }
    }
}

void TestReportFigures::figures_of_the_tab() {
    QFETCH(QString, preset);
    QFETCH(int, level);
    QFETCH(QString, compare);
    QFETCH(QString, history);
    QFETCH(int, account);
    QFETCH(QString, basis);
    // The two fixed dates run across a year end to a leap day. A bound of the result may be
    // missing, so both are tested below before they are dereferenced.
    const auto [date_from, date_to] =
        reports_view::period_bounds(preset, TODAY, QDate(2023, 12, 20), QDate(2024, 2, 29));
    const std::optional<qint64> account_id =
        account == 0 ? std::nullopt : std::optional<qint64>(account == 1 ? 1 : second_account_);

    reporting::ReportRequest request;
    request.date_from = date_from;
    request.date_to = date_to;
    request.report_level = level;
    request.account_id = account_id;
    request.date_basis = basis;
    request.compare_mode = compare;
    request.history_mode = history;
    request.history_periods = reporting::shown_history_periods(history);
    const reporting::ReportFigures figures = reporting::report_figures(request);

    QString difference;
    QVERIFY2(same_summary(figures.summary, reporting::category_summary(date_from, date_to, level, account_id, basis),
                          difference),
             qPrintable(difference));

    // A missing bound must leave the comparison unset even when a mode was requested.
    const bool comparable = compare != QLatin1String("none") && date_from && date_to;
    QCOMPARE(figures.comparison.has_value(), comparable);
    if (comparable) {
        // The expected comparison comes from two separate reads joined by the library's own
        // helper. The check is thus about the reads and how they are combined, not about the
        // arithmetic inside _comparison_from_summaries.
        const auto periods = reporting::_compared_periods(*date_from, *date_to, compare);
        const auto current = reporting::category_summary(periods.start.toString(Qt::ISODate),
                                                         periods.end.toString(Qt::ISODate), level, account_id, basis);
        const auto earlier =
            reporting::category_summary(periods.compare_start.toString(Qt::ISODate),
                                        periods.compare_end.toString(Qt::ISODate), level, account_id, basis);
        const auto expected = reporting::_comparison_from_summaries(periods, compare, current, earlier);
        // Two empty lists would agree without proving anything, so the expected side must have
        // rows; the custom range is exempt.
        QVERIFY(!expected.rows.empty() || preset == QLatin1String("custom"));
        compare_comparisons(*figures.comparison, expected);
        compare_comparisons(reporting::compare_periods(*date_from, *date_to, level, compare, account_id, basis),
                            expected);
    }

    const auto budgets = reporting::list_budget_rows(false);
    // This one anchor, found from a date_to that may be empty, fixes the periods of both the
    // budgets and the history.
    const QDate anchor = reporting::_resolve_budget_anchor_date(date_to, account_id, basis);
    const auto expected_budgets = reporting::_budget_rows(
        budgets, anchor, separate_summaries(reporting::_budget_periods(anchor), account_id, basis));
    // Counts the budgets from initTestCase, so that two empty lists cannot pass. Update it when a
    // budget is added there.
    QCOMPARE(expected_budgets.size(), size_t(5));
    compare_budgets(figures.budgets, expected_budgets);
    // The wrapper also gets the report level, yet is held to rows read at level 3, so the level
    // must not affect budgets.
    compare_budgets(reporting::budget_summary(date_from, date_to, level, account_id, basis), expected_budgets);

    QCOMPARE(figures.history.has_value(), history != QLatin1String("none"));
    if (figures.history) {
        const auto plan = reporting::_history_plan(history, request.history_periods, anchor);
        const auto expected = reporting::_history_from_summaries(budgets, anchor, plan,
                                                                 separate_summaries(plan.periods, account_id, basis));
        compare_histories(*figures.history, expected);
        compare_histories(
            reporting::budget_history_summary(history, request.history_periods, date_to, account_id, basis), expected);
    }
}

void TestReportFigures::empty_database() {
    // A second data folder becomes the current one while folder_ still exists, so the seeded
    // bookings are out of reach from here on.
    const test_support::DataFolder empty;
    reporting::ReportRequest request;
    request.date_from = QStringLiteral("2024-01-01");
    request.date_to = QStringLiteral("2024-01-31");
    request.compare_mode = QStringLiteral("previous_year");
    request.history_mode = QStringLiteral("quarters");
    const auto figures = reporting::report_figures(request);
    QVERIFY(figures.summary.empty());
    // The mode and both bounds are set, so a comparison must be there; a lack of bookings empties
    // its rows but does not remove it. The history follows the same rule.
    QVERIFY(figures.comparison && figures.comparison->rows.empty());
    QVERIFY(figures.budgets.empty());
    QVERIFY(figures.history && figures.history->rows.empty());
    QCOMPARE(figures.history->mode, QStringLiteral("quarters"));
    QVERIFY(reporting::category_summaries({}, std::nullopt, QStringLiteral("value")).empty());
}

// Runs with a core application and needs no display. The moc include follows the class because
// Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(TestReportFigures)
#include "test_report_figures.moc"
