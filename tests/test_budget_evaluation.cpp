/*
 * Checks how budgets are compared with bookings, both for the current and previous periods and as
 * a history over several months or quarters. Most tests create a fresh data folder, add budgets
 * and bookings through the fixture, and compare the rows from the reporting functions with figures
 * worked out by hand. The evaluation hangs on an anchor date, which comes from the caller, the
 * latest booking or the clock, in that order. Deltas are actual minus budget, so a positive one
 * means the budget was exceeded. Two tests call the internal date and aggregation helpers directly
 * and need no database.
 */
#include "app/clock.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/reporting.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting_fixture;

namespace {

// Returns the first row with that name, or nullptr if there is none. The pointer refers into the
// caller's vector, so it must not outlive the vector or be used after a change to it.
const reporting::BudgetSummaryRow* find_row(const std::vector<reporting::BudgetSummaryRow>& rows, const QString& name) {
    for (const auto& row : rows) {
        if (row.category_name == name) return &row;
    }
    return nullptr;
}

}  // namespace

class TestBudgetEvaluation : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, even when a check failed and
    // returned early. A clock fixed by one test therefore cannot leak into the next.
    void cleanup() { appclock::reset(); }
    void period_helpers();
    void no_budgets_gives_empty_results();
    void anchor_resolution();
    void periods_and_labels_around_15_march();
    void anchor_in_january();
    void expense_sign_rule_data();
    void expense_sign_rule();
    void refund_in_sub_category();
    void income_budget_exceeded();
    void yearly_budget_conversion();
    void sort_order_and_budget_flags();
    void history_labels_and_limits_data();
    void history_labels_and_limits();
    void history_figures();
    void aggregate_matches_by_path_prefix();
};

void TestBudgetEvaluation::period_helpers() {
    // The result is always put on the 15th, a day every month has, so 31 January minus one month
    // needs no clamping. A shift of 0 still moves 31 May to 15 May.
    QCOMPARE(reporting::_shift_month(QDate(2024, 1, 31), -1), QDate(2023, 12, 15));
    // Fourteen months back from March 2024 crosses a year boundary and lands in January 2023.
    QCOMPARE(reporting::_shift_month(QDate(2024, 3, 15), -14), QDate(2023, 1, 15));
    QCOMPARE(reporting::_shift_month(QDate(2024, 12, 1), 1), QDate(2025, 1, 15));
    QCOMPARE(reporting::_shift_month(QDate(2024, 5, 31), 0), QDate(2024, 5, 15));
    // One quarter back is three months back, February to November, again on the 15th.
    QCOMPARE(reporting::_shift_quarter(QDate(2024, 2, 29), -1), QDate(2023, 11, 15));
    auto m = reporting::_month_bounds(QDate(2024, 2, 10));
    QCOMPARE(m.first, QDate(2024, 2, 1));
    QCOMPARE(m.last, QDate(2024, 2, 29));
    auto q = reporting::_quarter_bounds(QDate(2023, 11, 15));
    QCOMPARE(q.first, QDate(2023, 10, 1));
    QCOMPARE(q.last, QDate(2023, 12, 31));
    q = reporting::_quarter_bounds(QDate(2024, 6, 30));
    QCOMPARE(q.first, QDate(2024, 4, 1));
    QCOMPARE(q.last, QDate(2024, 6, 30));
    // Unlike the month and quarter bounds, which cover the whole period, the year ends on the
    // given date. Year figures are therefore year to date.
    auto y = reporting::_year_bounds(QDate(2024, 3, 15));
    QCOMPARE(y.first, QDate(2024, 1, 1));
    QCOMPARE(y.last, QDate(2024, 3, 15));
}

void TestBudgetEvaluation::no_budgets_gives_empty_results() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-03-01"), -10, category_id(QStringLiteral("Lebensmittel")));
    QVERIFY(reporting::budget_summary().empty());
    // With no budgets the history returns before it normalises the mode: "wochen" comes back
    // unchanged, while an unknown mode with a budget present becomes "months". There is no anchor
    // either, although a booking exists.
    const auto history = reporting::budget_history_summary(QStringLiteral("wochen"));
    QCOMPARE(history.mode, QStringLiteral("wochen"));
    QVERIFY(history.labels.isEmpty());
    QVERIFY(history.rows.empty());
    QVERIFY(!history.anchor_date);
}

void TestBudgetEvaluation::anchor_resolution() {
    test_support::DataFolder folder;
    // The clock is fixed later than the bookings added below, so a fallback to today can be told
    // apart from a date taken from them.
    appclock::set_fixed(QDateTime(QDate(2025, 7, 4), QTime(9, 30)));
    QCOMPARE(reporting::_resolve_budget_anchor_date(std::nullopt), QDate(2025, 7, 4));
    QVERIFY(!reporting::_latest_transaction_date());
    // No bookings at all: today is the anchor of both evaluations.
    add_budget(category_id(QStringLiteral("Tanken")), 10);
    QCOMPARE(reporting::budget_summary().at(0).anchor_date, QStringLiteral("2025-07-04"));
    QCOMPARE(reporting::budget_summary().at(0).current_month_label, QStringLiteral("07.2025"));
    QCOMPARE(reporting::budget_history_summary().anchor_date, std::optional<QString>(QStringLiteral("2025-07-04")));

    // A second account lets the account filter give a different latest date from the one over all
    // accounts.
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    Booking b;
    // Booking and value date differ and fall in different months, so the two date bases give
    // different results.
    b.booking_date = QStringLiteral("2024-05-31");
    b.value_date = QStringLiteral("2024-06-03");
    b.amount = -1;
    add_booking(b);
    book(QStringLiteral("2024-02-10"), -1, std::nullopt, kasse);

    QCOMPARE(reporting::_latest_transaction_date(), std::optional<QString>(QStringLiteral("2024-05-31")));
    QCOMPARE(reporting::_latest_transaction_date(std::nullopt, QStringLiteral("value")),
             std::optional<QString>(QStringLiteral("2024-06-03")));
    QCOMPARE(reporting::_latest_transaction_date(kasse), std::optional<QString>(QStringLiteral("2024-02-10")));
    QCOMPARE(reporting::_resolve_budget_anchor_date(std::nullopt), QDate(2024, 5, 31));
    // A null string is treated like a missing date, and the search is then limited to the given
    // account.
    QCOMPARE(reporting::_resolve_budget_anchor_date(QString(), kasse), QDate(2024, 2, 10));
    QCOMPARE(reporting::_resolve_budget_anchor_date(QStringLiteral("2023-11-05")), QDate(2023, 11, 5));
    // A time part is accepted and dropped.
    QCOMPARE(reporting::_resolve_budget_anchor_date(QStringLiteral("2023-11-05T23:10:00")), QDate(2023, 11, 5));
    // Text that is no date does not fail; it falls back to the latest booking, as if nothing had
    // been given.
    QCOMPARE(reporting::_resolve_budget_anchor_date(QStringLiteral("kein Datum")), QDate(2024, 5, 31));

    // A latest date that is no ISO date counts as none: today is the anchor.
    database::execute(QStringLiteral("UPDATE transactions SET booking_date = '31.12.2024' WHERE account_id = ?"),
                      {kasse});
    QVERIFY(!reporting::_latest_transaction_date(kasse));
    // The fallback goes to the fixed clock, not to the other account's booking of 31 May 2024.
    QCOMPARE(reporting::_resolve_budget_anchor_date(std::nullopt, kasse), QDate(2025, 7, 4));
}

void TestBudgetEvaluation::periods_and_labels_around_15_march() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    add_budget(lebensmittel, 100);
    // No two selections of these amounts have the same sum, so a wrong total shows exactly which
    // bookings were counted or missed.
    book(QStringLiteral("2024-03-15"), -10, lebensmittel);    // month, quarter, year
    book(QStringLiteral("2024-03-16"), -20, lebensmittel);    // month, quarter, not year
    book(QStringLiteral("2024-03-31"), -40, lebensmittel);    // month, quarter, not year
    book(QStringLiteral("2024-02-29"), -1, lebensmittel);     // previous month, quarter, year
    book(QStringLiteral("2024-02-01"), -2, lebensmittel);     // previous month, quarter, year
    book(QStringLiteral("2024-01-31"), -4, lebensmittel);     // quarter, year
    book(QStringLiteral("2023-12-31"), -100, lebensmittel);   // previous quarter
    book(QStringLiteral("2023-10-01"), -200, lebensmittel);   // previous quarter
    book(QStringLiteral("2023-09-30"), -1000, lebensmittel);  // nothing
    book(QStringLiteral("2024-04-01"), -3000, lebensmittel);  // nothing

    // The start date does not cut off the comparison periods: the bookings from October and
    // December 2023 still count towards the previous quarter below.
    const auto rows = reporting::budget_summary(QStringLiteral("2024-01-01"), QStringLiteral("2024-03-15"), 1);
    QCOMPARE(rows.size(), size_t(1));
    const auto& r = rows[0];
    QCOMPARE(r.category_name, QStringLiteral("Lebensmittel"));
    QCOMPARE(r.category_kind, QStringLiteral("expense"));
    QCOMPARE(r.period_type, QStringLiteral("monthly"));
    QCOMPARE(r.anchor_date, QStringLiteral("2024-03-15"));
    QCOMPARE(r.current_month_label, QStringLiteral("03.2024"));
    QCOMPARE(r.previous_month_label, QStringLiteral("02.2024"));
    QCOMPARE(r.current_quarter_label, QStringLiteral("Q1/2024"));
    QCOMPARE(r.previous_quarter_label, QStringLiteral("Q4/2023"));
    QCOMPARE(r.current_year_label, QStringLiteral("2024"));
    // 10 + 20 + 40: the month runs to 31 March, past the anchor of 15 March.
    QCOMPARE(r.current_month_actual, 70.0);
    QCOMPARE(r.current_month_delta, -30.0);
    QCOMPARE(r.previous_month_actual, 3.0);
    QCOMPARE(r.previous_month_delta, -97.0);
    // The month's 70 plus 1 + 2 + 4 from January and February.
    QCOMPARE(r.current_quarter_actual, 77.0);
    // A monthly budget is taken times 3 for the quarter and times 12 for the year.
    QCOMPARE(r.quarter_budget, 300.0);
    QCOMPARE(r.current_quarter_delta, -223.0);
    QCOMPARE(r.previous_quarter_actual, 300.0);
    QCOMPARE(r.previous_quarter_delta, 0.0);
    // 10 + 1 + 2 + 4: the year stops at the anchor, so the bookings of 16 and 31 March are left
    // out although the month and quarter include them.
    QCOMPARE(r.current_year_actual, 17.0);
    QCOMPARE(r.year_budget, 1200.0);
    QCOMPARE(r.current_year_delta, -1183.0);

    // Without date_to the latest booking is the anchor (here 1 April).
    const auto latest = reporting::budget_summary();
    QCOMPARE(latest[0].anchor_date, QStringLiteral("2024-04-01"));
    // With the anchor in April, March becomes the previous month with its 70 and the first quarter
    // becomes the previous quarter with its 77.
    QCOMPARE(latest[0].current_month_actual, 3000.0);
    QCOMPARE(latest[0].previous_month_actual, 70.0);
    QCOMPARE(latest[0].current_quarter_label, QStringLiteral("Q2/2024"));
    QCOMPARE(latest[0].previous_quarter_actual, 77.0);
}

void TestBudgetEvaluation::anchor_in_january() {
    test_support::DataFolder folder;
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    add_budget(tanken, 50);
    book(QStringLiteral("2023-12-20"), -45.5, tanken);
    book(QStringLiteral("2024-01-05"), -60, tanken);
    // From a January anchor both the previous month and the previous quarter lie in the old year,
    // while the year figure restarts and holds only the 60 from January.
    const auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-01-10"));
    const auto& r = rows.at(0);
    QCOMPARE(r.previous_month_label, QStringLiteral("12.2023"));
    QCOMPARE(r.previous_month_actual, 45.5);
    // 45.5 - 50 = -4.5, measured against the full monthly budget.
    QCOMPARE(r.previous_month_delta, -4.5);
    QCOMPARE(r.current_month_label, QStringLiteral("01.2024"));
    QCOMPARE(r.current_month_delta, 10.0);
    QCOMPARE(r.previous_quarter_label, QStringLiteral("Q4/2023"));
    QCOMPARE(r.previous_quarter_actual, 45.5);
    QCOMPARE(r.current_year_actual, 60.0);
    QCOMPARE(r.current_year_label, QStringLiteral("2024"));
}

// Qt Test pairs this function with expense_sign_rule by the _data suffix and runs the test once
// per row. The names in addColumn must match those in QFETCH.
void TestBudgetEvaluation::expense_sign_rule_data() {
    QTest::addColumn<double>("spent");
    QTest::addColumn<double>("actual");
    QTest::addColumn<double>("delta");
    // Expense bookings are negative and their sign is flipped for the actual: -150 becomes 150,
    // and 150 - 200 gives -50. With -230 the delta is 230 - 200 = 30, an overspend.
    QTest::newRow("under budget") << -150.0 << 150.0 << -50.0;
    QTest::newRow("over budget") << -230.0 << 230.0 << 30.0;
}

void TestBudgetEvaluation::expense_sign_rule() {
    QFETCH(double, spent);
    QFETCH(double, actual);
    QFETCH(double, delta);
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    add_budget(lebensmittel, 200);
    book(QStringLiteral("2024-03-10"), spent, lebensmittel);
    const auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-31"));
    QCOMPARE(rows[0].current_month_actual, actual);
    QCOMPARE(rows[0].current_month_delta, delta);
    QCOMPARE(rows[0].month_budget, 200.0);
}

void TestBudgetEvaluation::refund_in_sub_category() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    // The category hangs below Lebensmittel, so its bookings count towards the parent's budget.
    const qint64 refunds = add_category(QStringLiteral("Erstattung"), QStringLiteral("expense"), lebensmittel);
    const qint64 other = add_category(QStringLiteral("Sonstiges"), QStringLiteral("expense"));
    add_budget(lebensmittel, 150);
    book(QStringLiteral("2024-03-03"), -140, lebensmittel);
    // The id is kept because the same booking is moved between categories below.
    const qint64 refund = book(QStringLiteral("2024-03-04"), 15, refunds);
    auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-15"));
    QCOMPARE(rows[0].current_month_actual, 125.0);  // the refund lowers the spending, it does not add to it
    QCOMPARE(rows[0].current_month_delta, -25.0);
    QCOMPARE(rows[0].current_year_actual, 125.0);
    // The history has to apply the same netting as the summary: 140 - 15 = 125.
    const auto history = reporting::budget_history_summary(QStringLiteral("months"), 1, QStringLiteral("2024-03-15"));
    QCOMPARE(history.rows[0].history[0].actual, 125.0);

    // Booked in the category itself, the refund counts the same.
    database::execute(QStringLiteral("UPDATE transactions SET category_id = ? WHERE id = ?"), {lebensmittel, refund});
    rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-15"));
    QCOMPARE(rows[0].current_month_actual, 125.0);

    // Outside the budget's sub-tree it does not count.
    database::execute(QStringLiteral("UPDATE transactions SET category_id = ? WHERE id = ?"), {other, refund});
    rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-15"));
    QCOMPARE(rows[0].current_month_actual, 140.0);
}

void TestBudgetEvaluation::income_budget_exceeded() {
    test_support::DataFolder folder;
    const qint64 einnahmen = category_id(QStringLiteral("Einnahmen"));
    add_budget(einnahmen, 3000);
    book(QStringLiteral("2024-03-01"), 3100, einnahmen);
    book(QStringLiteral("2024-02-01"), 2900, einnahmen);
    const auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-15"));
    QCOMPARE(rows[0].category_kind, QStringLiteral("income"));
    // Income keeps its sign, so 3100 - 3000 = 100. For income a positive delta means more was
    // received than planned, whereas for an expense it means overspending.
    QCOMPARE(rows[0].current_month_actual, 3100.0);
    QCOMPARE(rows[0].current_month_delta, 100.0);
    QCOMPARE(rows[0].previous_month_delta, -100.0);
    QVERIFY(rows[0].current_month_delta > 0.009);
}

void TestBudgetEvaluation::yearly_budget_conversion() {
    test_support::DataFolder folder;
    const qint64 reisen = category_id(QStringLiteral("Reisen"));
    add_budget(reisen, 1000, QStringLiteral("yearly"));
    book(QStringLiteral("2024-03-10"), -100, reisen);
    const auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-15"));
    const auto& r = rows[0];
    QCOMPARE(r.period_type, QStringLiteral("yearly"));
    // 1000 / 12, rounded to two decimals. QCOMPARE allows doubles only a tiny relative difference,
    // so an unrounded 83.3333 would fail here.
    QCOMPARE(r.month_budget, 83.33);
    QCOMPARE(r.current_month_actual, 100.0);
    QCOMPARE(r.current_month_delta, 16.67);  // 100 - 83.333…, not 100 - 83.33
    // Nothing was booked in February, so the delta is the whole monthly share as a negative
    // number.
    QCOMPARE(r.previous_month_delta, -83.33);
    // A quarter of the yearly amount, not three times the rounded month, which would give 249.99.
    QCOMPARE(r.quarter_budget, 250.0);
    QCOMPARE(r.current_quarter_delta, -150.0);
    QCOMPARE(r.year_budget, 1000.0);
    QCOMPARE(r.current_year_delta, -900.0);
}

void TestBudgetEvaluation::sort_order_and_budget_flags() {
    test_support::DataFolder folder;
    const qint64 auto_id = category_id(QStringLiteral("Auto"));
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    const qint64 energie = category_id(QStringLiteral("Energie"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    // The last argument makes the category itself inactive. That removes its budget from the
    // evaluation, unlike an inactive budget on an active category, which stays in.
    const qint64 inactive_cat = add_category(QStringLiteral("Alt"), QStringLiteral("expense"), std::nullopt, 0);
    const qint64 gone = add_category(QStringLiteral("Weg"), QStringLiteral("expense"));
    add_budget(tanken, 100);
    add_budget(auto_id, 100, QStringLiteral("monthly"), 0);  // inactive budget: still evaluated
    add_budget(energie, 10);
    add_budget(drogerie, 5);
    add_budget(inactive_cat, 10);
    add_budget(gone, 10);
    // The category is deleted only after its budget was added, so this covers a budget whose
    // category is gone. It must not turn up in any of the results below.
    database::execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {gone});
    book(QStringLiteral("2024-03-01"), -150, tanken);  // delta 50
    book(QStringLiteral("2024-03-01"), -50, auto_id);  // delta -50
    book(QStringLiteral("2024-03-01"), -8, energie);   // delta -2
    book(QStringLiteral("2024-03-01"), -3, drogerie);  // delta -2

    const auto rows = reporting::budget_summary(std::nullopt, QStringLiteral("2024-03-31"));
    QStringList names;
    for (const auto& r : rows) names << r.category_name;
    // Rows are sorted by the size of the delta regardless of sign, largest first, with ties broken
    // by name: Auto (-50) and Tanken (50) tie at 50, Drogerie and Energie at 2. The outer
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(names, (QStringList{QStringLiteral("Auto"), QStringLiteral("Tanken"), QStringLiteral("Drogerie"),
                                 QStringLiteral("Energie")}));
    QVERIFY(!find_row(rows, QStringLiteral("Alt")));

    const auto listed = reporting::list_budget_rows();
    // Six budgets were added. The default list leaves out the inactive category and the deleted
    // one.
    QCOMPARE(listed.size(), size_t(4));
    QCOMPARE(listed[0].category_path, QStringLiteral("Auto"));
    QCOMPARE(listed[0].active, 0);
    // Passing true brings back the budget of the inactive category, but not the one whose category
    // was deleted.
    QCOMPARE(reporting::list_budget_rows(true).size(), size_t(5));
    QCOMPARE(reporting::list_budget_rows(true)[0].category_path, QStringLiteral("Alt"));

    const auto history = reporting::budget_history_summary(QStringLiteral("months"), 1, QStringLiteral("2024-03-31"));
    QStringList history_names;
    for (const auto& r : history.rows) history_names << r.category_name;
    // The history must list budgets in the same order as the summary, including the tie-break by
    // name.
    QCOMPARE(history_names, names);
}

void TestBudgetEvaluation::history_labels_and_limits_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("periods");  // -1: not given
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QStringList>("labels");
    const QStringList six = {QStringLiteral("10.2023"), QStringLiteral("11.2023"), QStringLiteral("12.2023"),
                             QStringLiteral("01.2024"), QStringLiteral("02.2024"), QStringLiteral("03.2024")};
    const QStringList four_q = {QStringLiteral("Q2/2023"), QStringLiteral("Q3/2023"), QStringLiteral("Q4/2023"),
                                QStringLiteral("Q1/2024")};
    QStringList twelve;
    // Pads to two digits, so 4 becomes "04.2023". April to December 2023 plus the three months of
    // 2024 make twelve.
    for (int i = 4; i <= 12; ++i) twelve << QStringLiteral("%1.2023").arg(i, 2, 10, QLatin1Char('0'));
    twelve << QStringLiteral("01.2024") << QStringLiteral("02.2024") << QStringLiteral("03.2024");
    const QStringList eight_q = {QStringLiteral("Q2/2022"), QStringLiteral("Q3/2022"), QStringLiteral("Q4/2022"),
                                 QStringLiteral("Q1/2023"), QStringLiteral("Q2/2023"), QStringLiteral("Q3/2023"),
                                 QStringLiteral("Q4/2023"), QStringLiteral("Q1/2024")};
    QTest::newRow("months default") << QStringLiteral("months") << -1 << QStringLiteral("months") << six;
    // Zero counts as not given and yields the default of six, while a negative number is raised to
    // 1.
    QTest::newRow("months zero") << QStringLiteral("months") << 0 << QStringLiteral("months") << six;
    QTest::newRow("months 20 -> 12") << QStringLiteral("months") << 20 << QStringLiteral("months") << twelve;
    // Only the mode falls back; the requested period count of 1 is kept.
    QTest::newRow("unknown mode -> months")
        << QStringLiteral("jahre") << 1 << QStringLiteral("months") << QStringList{QStringLiteral("03.2024")};
    QTest::newRow("negative -> 1") << QStringLiteral("months") << -5 << QStringLiteral("months")
                                   << QStringList{QStringLiteral("03.2024")};
    QTest::newRow("quarters default") << QStringLiteral("quarters") << -1 << QStringLiteral("quarters") << four_q;
    // Quarters have their own limits: four by default and at most eight, against six and twelve
    // for months.
    QTest::newRow("quarters 20 -> 8") << QStringLiteral("quarters") << 20 << QStringLiteral("quarters") << eight_q;
}

void TestBudgetEvaluation::history_labels_and_limits() {
    QFETCH(QString, mode);
    QFETCH(int, periods);
    QFETCH(QString, normalised);
    QFETCH(QStringList, labels);
    test_support::DataFolder folder;
    add_budget(category_id(QStringLiteral("Lebensmittel")), 100);
    // Since -1 stands for a missing value here, a data row cannot pass a real -1; the negative
    // case uses -5 instead.
    const std::optional<int> p = periods == -1 ? std::nullopt : std::optional<int>(periods);
    const auto history = reporting::budget_history_summary(mode, p, QStringLiteral("2024-03-15"));
    QCOMPARE(history.mode, normalised);
    QCOMPARE(history.labels, labels);
    QCOMPARE(history.anchor_date, std::optional<QString>(QStringLiteral("2024-03-15")));
    QCOMPARE(history.rows.size(), size_t(1));
    QCOMPARE(history.rows[0].history.size(), size_t(labels.size()));
    // Periods run from oldest to newest, so the last entry belongs to the period that contains the
    // anchor.
    QCOMPARE(history.rows[0].history.back().label, labels.back());
}

void TestBudgetEvaluation::history_figures() {
    test_support::DataFolder folder;
    const qint64 reisen = category_id(QStringLiteral("Reisen"));
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    add_budget(reisen, 1000, QStringLiteral("yearly"));
    add_budget(lebensmittel, 200);
    // Lies after the anchor of 15 March but still counts, because history periods are whole months
    // or quarters.
    book(QStringLiteral("2024-03-31"), -100, reisen);
    book(QStringLiteral("2024-02-10"), -500, reisen);
    book(QStringLiteral("2024-03-02"), -210, lebensmittel);
    // Outside the three months requested first, but inside Q4/2023 in the quarter history.
    book(QStringLiteral("2023-12-02"), -50, lebensmittel);

    const auto months = reporting::budget_history_summary(QStringLiteral("months"), 3, QStringLiteral("2024-03-15"));
    QCOMPARE(months.labels,
             (QStringList{QStringLiteral("01.2024"), QStringLiteral("02.2024"), QStringLiteral("03.2024")}));
    QCOMPARE(months.rows.size(), size_t(2));
    // Reisen's newest delta 16.67 beats Lebensmittel's 10.
    const auto& reise = months.rows[0];
    QCOMPARE(reise.category_name, QStringLiteral("Reisen"));
    QCOMPARE(reise.period_type, QStringLiteral("yearly"));
    QCOMPARE(reise.anchor_date, QStringLiteral("2024-03-15"));
    QCOMPARE(reise.month_budget, 83.33);
    QCOMPARE(reise.quarter_budget, 250.0);
    QCOMPARE(reise.year_budget, 1000.0);
    QCOMPARE(reise.history[0].budget, 83.33);
    // A period without bookings still gets an entry, with an actual of 0 and the full budget as a
    // negative delta.
    QCOMPARE(reise.history[0].actual, 0.0);
    QCOMPARE(reise.history[0].delta, -83.33);
    QCOMPARE(reise.history[1].actual, 500.0);
    // 500 - 83.333… = 416.67 after rounding.
    QCOMPARE(reise.history[1].delta, 416.67);
    QCOMPARE(reise.history[2].delta, 16.67);
    // latest_delta repeats the delta of the newest history entry and is what the rows are sorted
    // by.
    QCOMPARE(reise.latest_delta, 16.67);
    QCOMPARE(months.rows[1].latest_delta, 10.0);

    const auto quarters =
        reporting::budget_history_summary(QStringLiteral("quarters"), 2, QStringLiteral("2024-03-15"));
    QCOMPARE(quarters.labels, (QStringList{QStringLiteral("Q4/2023"), QStringLiteral("Q1/2024")}));
    // Reisen: 600 - 250 = 350; Lebensmittel: 210 - 600 = -390.
    QCOMPARE(quarters.rows[0].category_name, QStringLiteral("Lebensmittel"));
    QCOMPARE(quarters.rows[0].history[0].actual, 50.0);
    // In quarter mode each entry is measured against the quarter budget, 3 x 200 = 600.
    QCOMPARE(quarters.rows[0].history[0].budget, 600.0);
    // Lebensmittel comes first although its delta is negative: 390 is larger than 350 once the
    // sign is ignored.
    QCOMPARE(quarters.rows[0].latest_delta, -390.0);
    QCOMPARE(quarters.rows[1].latest_delta, 350.0);
}

void TestBudgetEvaluation::aggregate_matches_by_path_prefix() {
    std::vector<reporting::CategorySummaryRow> rows = {
        {QStringLiteral("Auto"), QStringLiteral("expense"), 1, -10.0},
        {QStringLiteral("Auto > Reifen"), QStringLiteral("expense"), 1, -20.0},
        {QStringLiteral("Auto > Erstattung"), QStringLiteral("income"), 1, 5.0},
        {QStringLiteral("Autowäsche"), QStringLiteral("expense"), 1, -100.0},
        {QStringLiteral("Ohne Kategorie"), QStringLiteral("neutral"), 1, -1.0},
    };
    // A row matches if its name is the path itself or continues it after " > ", so Autowäsche
    // stays out. The row's own kind does not matter: -10 - 20 + 5 = -25, which the expense kind
    // flips to 25.
    QCOMPARE(reporting::_aggregate_actual_for_budget(QStringLiteral("Auto"), rows, QStringLiteral("expense")), 25.0);
    // Only the kind passed in decides the sign; neutral leaves the sum as it is.
    QCOMPARE(reporting::_aggregate_actual_for_budget(QStringLiteral("Auto"), rows, QStringLiteral("neutral")), -25.0);
    QCOMPARE(reporting::_aggregate_actual_for_budget(QStringLiteral("Auto > Reifen"), rows, QStringLiteral("expense")),
             20.0);
    QCOMPARE(reporting::_aggregate_actual_for_budget(QStringLiteral("Fehlt"), rows, QStringLiteral("expense")), 0.0);
    // Nothing spent reads "0,00 €", never "-0,00 €".
    for (const char* kind : {"expense", "income", "neutral"}) {
        // Flipping the sign of 0.0 gives negative zero, which compares equal to 0.0. The check
        // above cannot notice it, so this one goes through the formatted text.
        const double none = reporting::_aggregate_actual_for_budget(QStringLiteral("Fehlt"), rows, QLatin1String(kind));
        QCOMPARE(formatting::format_euro(none), QStringLiteral("0,00 €"));
    }
}

// Runs without a GUI application object; the moc include has to come after the class definition.
QTEST_GUILESS_MAIN(TestBudgetEvaluation)
#include "test_budget_evaluation.moc"
