/*
 * Compares stored budgets with booked totals for calendar periods placed around one anchor date.
 * Both entry points load the budgets, settle the anchor, derive named periods from it, fetch one
 * category summary per period and then compute a row per budget. The period name is the link
 * between the steps: summaries are stored under it and looked up by it again, so both sides must
 * spell it alike. The row builders read no bookings themselves and need the same anchor that the
 * periods were made from. Amounts stay unrounded until a figure or a difference is stored.
 */
#include "app/reporting/budget_evaluation.h"

#include "app/clock.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/reporting/period_buckets.h"
#include "app/text.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace reporting {
namespace {

const QString KIND_EXPENSE = QStringLiteral("expense");
const QString KIND_NEUTRAL = QStringLiteral("neutral");
const QString MONTHLY = QStringLiteral("monthly");

// Accepts exactly "2024-03-31", or that date followed by a valid time after a "T" or a space.
// Anything else gives nullopt, which lets the caller fall back instead of failing.
std::optional<QDate> read_iso_date(const QString& value) {
    const QString trimmed = text::trim(value);
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    // The length check keeps a date with trailing text from passing here; such text has to prove
    // itself as a full date and time below.
    if (date.isValid() && trimmed.size() == 10) return date;
    // An ISO date and time: its date counts.
    QString with_t = trimmed;
    if (with_t.size() > 10 && with_t.at(10) == QLatin1Char(' ')) with_t[10] = QLatin1Char('T');
    const QDateTime date_time = QDateTime::fromString(with_t, Qt::ISODate);
    if (date_time.isValid() && with_t.size() > 10 && with_t.at(10) == QLatin1Char('T')) return date_time.date();
    return std::nullopt;
}

// Zero-padded month and year: 1 March 2024 gives "03.2024". The history also uses the label as its
// lookup key, so two periods must not share one.
QString month_label(const QDate& first_day) {
    return QStringLiteral("%1.%2")
        .arg(first_day.month(), 2, 10, QLatin1Char('0'))
        .arg(first_day.year(), 4, 10, QLatin1Char('0'));
}

// Integer division maps months 1-3 to 0, 4-6 to 1 and so on: July gives (7 - 1) / 3 + 1 = 3, hence
// "Q3/2024".
QString quarter_label(const QDate& first_day) {
    return QStringLiteral("Q%1/%2").arg((first_day.month() - 1) / 3 + 1).arg(first_day.year(), 4, 10, QLatin1Char('0'));
}

// One budget expressed for three period lengths, deliberately unrounded: a yearly 100 is 8.333...
// a month, and differences are taken from that value.
struct ConvertedBudget {
    double month = 0.0;
    double quarter = 0.0;
    double year = 0.0;
};

// An empty type counts as monthly, every other unknown type as yearly. Monthly 100 becomes 100,
// 300 and 1200; yearly 1200 becomes the same three figures.
ConvertedBudget convert_budget(double amount, const QString& period_type) {
    if (period_type.isEmpty() || period_type == MONTHLY) return {amount, 3.0 * amount, 12.0 * amount};
    return {amount / 12.0, amount / 4.0, amount};
}

// Must treat an empty type as convert_budget does, otherwise the row would name a different period
// than its figures were computed for.
QString effective_period_type(const QString& period_type) { return period_type.isEmpty() ? MONTHLY : period_type; }

// An empty kind becomes neutral, so its total keeps the sign of the bookings; only the expense
// kind is negated.
QString effective_kind(const QString& kind) { return kind.isEmpty() ? KIND_NEUTRAL : kind; }

// Positive means the actual lies above the budget. With a yearly budget of 100 and a month's
// actual of 10, 10 - 8.333... is stored as 1.67.
double delta(double actual, double unrounded_budget) { return formatting::round_cents(actual - unrounded_budget); }

// Largest absolute value first, then the name case-folded; stable for the rest.
template <typename Row, typename Key>
void sort_by_abs_then_name(std::vector<Row>& rows, Key key) {
    // Sorts positions instead of rows, so that each name is case-folded once and the rows stay in
    // place while the comparison reads them.
    std::vector<size_t> order(rows.size());
    std::vector<QString> names(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        order[i] = i;
        names[i] = text::case_fold(rows[i].category_name);
    }
    // A delta of -50 comes before one of 20, since only the size counts. Rows equal in size and
    // folded name keep the order of list_budget_rows.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double abs_a = std::fabs(key(rows[a]));
        const double abs_b = std::fabs(key(rows[b]));
        if (abs_a != abs_b) return abs_a > abs_b;
        return text::compare_code_points(names[a], names[b]) < 0;
    });
    // Moving starts only after the sort is done, because a moved-from row has no dependable name
    // or key. Each position occurs once in the order, so no row is moved twice.
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace

// The numeric indexes below follow the SELECT list, so a new column belongs at its end or shifts
// them all. The path is joined from up to two ancestors and must match the category names of the
// summaries character for character, or a budget finds no bookings.
std::vector<BudgetRow> list_budget_rows(bool include_inactive) {
    QString query = QStringLiteral(
        "SELECT b.id, b.category_id, b.amount, b.period_type, b.active, b.note, c.kind AS category_kind,"
        " CASE WHEN g.id IS NOT NULL THEN g.name || ' > ' || p.name || ' > ' || c.name"
        "      WHEN p.id IS NOT NULL THEN p.name || ' > ' || c.name"
        "      ELSE c.name END AS category_path"
        " FROM budgets b"
        " JOIN categories c ON c.id = b.category_id"
        " LEFT JOIN categories p ON p.id = c.parent_id"
        " LEFT JOIN categories g ON g.id = p.parent_id");
    // The filter looks at the category's flag; the budget's own flag is only returned in the row.
    if (!include_inactive) query += QStringLiteral(" WHERE c.active = 1");
    // The id settles the order of several budgets with the same path, which also decides ties in
    // the later stable sort.
    query += QStringLiteral(" ORDER BY category_path COLLATE NOCASE, b.id");
    std::vector<BudgetRow> rows;
    for (const auto& row : database::fetch_all(query)) {
        BudgetRow budget;
        budget.id = row.at(0).toLongLong();
        budget.category_id = row.at(1).toLongLong();
        budget.amount = row.at(2).toDouble();
        budget.period_type = row.at(3).toString();
        budget.active = row.at(4).toInt();
        // A NULL note stays absent and thus distinct from a stored empty text.
        if (!row.at(5).isNull()) budget.note = row.at(5).toString();
        budget.category_kind = row.at(6).toString();
        budget.category_path = row.at(7).toString();
        rows.push_back(std::move(budget));
    }
    return rows;
}

// Account 0 means the same as no account: all bookings are searched. The result is either absent
// or a valid date of exactly ten characters, which _anchor_of_latest relies on when it parses the
// text unchecked.
std::optional<QString> _latest_transaction_date(std::optional<qint64> account_id, const QString& date_basis) {
    // The column expression is put into the SQL text because a bound parameter can stand only for
    // a value, not for a column.
    QString query = QStringLiteral("SELECT MAX(%1) FROM transactions t").arg(_date_column_expr(date_basis));
    database::Params params;
    if (account_id && *account_id != 0) {
        query += QStringLiteral(" WHERE t.account_id = ?");
        params << *account_id;
    }
    const auto row = database::fetch_one(query, params);
    // MAX over no bookings still returns one row, holding NULL, so both cases need the test.
    if (!row || row->at(0).isNull()) return std::nullopt;
    const QString value = row->at(0).toString();
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid() || value.size() != 10) return std::nullopt;
    return value;
}

// A usable end date wins even if no booking lies near it. An empty or unreadable one is treated
// like a missing one, and only then is the database asked for the latest booking.
QDate _resolve_budget_anchor_date(const std::optional<QString>& date_to, std::optional<qint64> account_id,
                                  const QString& date_basis) {
    if (date_to && !date_to->isEmpty()) {
        if (auto date = read_iso_date(*date_to)) return *date;
    }
    return _anchor_of_latest(_latest_transaction_date(account_id, date_basis));
}

QDate _anchor_of_latest(const std::optional<QString>& latest_transaction_date) {
    if (latest_transaction_date) return QDate::fromString(*latest_transaction_date, Qt::ISODate);
    return appclock::today();
}

// The last day is found by stepping to the next month and one day back, which covers month lengths
// and leap years: 10 February 2024 gives 1 to 29 February.
PeriodBounds _month_bounds(const QDate& reference) {
    const QDate first(reference.year(), reference.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// Counts months from year 0, so that a shift can cross years: January 2024 less one is 2024 * 12 +
// 0 - 1 = 24287, which is year 2023 and month 12. The fixed day avoids invalid dates such as 31
// February when shifting from the 31st.
QDate _shift_month(const QDate& reference, int months) {
    const int count = reference.year() * 12 + (reference.month() - 1) + months;
    // Division in C++ truncates towards zero; the second branch rounds down instead, so that the
    // month stays within 1 to 12 for negative counts: -1 gives year -1, month 12.
    const int year = count >= 0 ? count / 12 : -((-count + 11) / 12);
    const int month = count - year * 12 + 1;
    return QDate(year, month, 15);
}

// August is in quarter (8 - 1) / 3 + 1 = 3, which starts in month 3 * 2 + 1 = 7; the bounds are 1
// July and 30 September.
PeriodBounds _quarter_bounds(const QDate& reference) {
    const int quarter = (reference.month() - 1) / 3 + 1;
    const QDate first(reference.year(), 3 * (quarter - 1) + 1, 1);
    return {first, first.addMonths(3).addDays(-1)};
}

QDate _shift_quarter(const QDate& reference, int quarters) { return _shift_month(reference, 3 * quarters); }

// The actual of the year therefore stops at the anchor, while the year budget it is compared with
// covers twelve months.
PeriodBounds _year_bounds(const QDate& reference) { return {QDate(reference.year(), 1, 1), reference}; }

// The first period of a name wins and later ones are skipped. Names and wanted periods grow
// together, because the results are matched to their names by position alone.
std::map<QString, std::vector<CategorySummaryRow>> _summaries_for_periods(
    const std::vector<std::pair<QString, PeriodBounds>>& periods, std::optional<qint64> account_id,
    const QString& date_basis) {
    std::vector<QString> names;
    std::vector<SummaryPeriod> wanted;
    for (const auto& [name, bounds] : periods) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        wanted.push_back({bounds.first.toString(Qt::ISODate), bounds.last.toString(Qt::ISODate), 3});
    }
    auto rows = category_summaries(wanted, account_id, date_basis);
    std::map<QString, std::vector<CategorySummaryRow>> summaries;
    for (size_t i = 0; i < names.size(); ++i) summaries[names[i]] = std::move(rows[i]);
    return summaries;
}

// The separator in the prefix keeps "Auto" from also collecting "Autobahn". Expense rows of -80
// and -30 with a refund of 10 add up to -100 and are returned as 100. A summary row counts for
// every budget whose path covers it, so a parent's and a child's budget can both include it.
double _aggregate_actual_for_budget(const QString& category_path, const std::vector<CategorySummaryRow>& summary_rows,
                                    const QString& category_kind) {
    const QString prefix = category_path + PATH_SEPARATOR;
    const bool expense = category_kind == KIND_EXPENSE;
    double total = 0.0;
    for (const auto& row : summary_rows) {
        if (row.category_name != category_path && !row.category_name.startsWith(prefix)) continue;
        total += row.total_amount;
    }
    // Adding +0.0 turns the -0.0 of nothing spent into 0.0, which reads "0,00 €".
    return formatting::round_cents(expense ? -total : total) + 0.0;
}

// _budget_rows looks these names up again, and a name it does not find counts as no bookings
// rather than an error. For an anchor in January 2024 the previous month is December 2023 and the
// previous quarter Q4/2023.
std::vector<std::pair<QString, PeriodBounds>> _budget_periods(const QDate& anchor) {
    return {{QStringLiteral("current_month"), _month_bounds(anchor)},
            {QStringLiteral("previous_month"), _month_bounds(_shift_month(anchor, -1))},
            {QStringLiteral("current_quarter"), _quarter_bounds(anchor)},
            {QStringLiteral("previous_quarter"), _quarter_bounds(_shift_quarter(anchor, -1))},
            {QStringLiteral("current_year"), _year_bounds(anchor)}};
}

std::vector<BudgetSummaryRow> budget_summary(const std::optional<QString>& /*date_from*/,
                                             const std::optional<QString>& date_to, int /*report_level*/,
                                             std::optional<qint64> account_id, const QString& date_basis) {
    const auto budgets = list_budget_rows(false);
    // Without budgets neither the anchor nor any summary is needed, so the bookings are not read.
    if (budgets.empty()) return {};
    const QDate anchor = _resolve_budget_anchor_date(date_to, account_id, date_basis);
    return _budget_rows(budgets, anchor, _summaries_for_periods(_budget_periods(anchor), account_id, date_basis));
}

// Recomputes the periods from the anchor for the labels only; the figures come from the summaries.
// A different anchor than the one given to _budget_periods would put wrong labels on them.
std::vector<BudgetSummaryRow> _budget_rows(const std::vector<BudgetRow>& budgets, const QDate& anchor,
                                           const std::map<QString, std::vector<CategorySummaryRow>>& summaries) {
    if (budgets.empty()) return {};
    const PeriodBounds current_month = _month_bounds(anchor);
    const PeriodBounds previous_month = _month_bounds(_shift_month(anchor, -1));
    const PeriodBounds current_quarter = _quarter_bounds(anchor);
    const PeriodBounds previous_quarter = _quarter_bounds(_shift_quarter(anchor, -1));
    const auto rows_of = [&summaries](const QString& name) -> const std::vector<CategorySummaryRow>& {
        // The lambda returns a reference, so the empty fallback has to outlive the call.
        static const std::vector<CategorySummaryRow> none;
        const auto found = summaries.find(name);
        return found != summaries.end() ? found->second : none;
    };
    const auto& cm = rows_of(QStringLiteral("current_month"));
    const auto& pm = rows_of(QStringLiteral("previous_month"));
    const auto& cq = rows_of(QStringLiteral("current_quarter"));
    const auto& pq = rows_of(QStringLiteral("previous_quarter"));
    const auto& cy = rows_of(QStringLiteral("current_year"));

    const QString anchor_text = anchor.toString(Qt::ISODate);
    const QString current_month_label = month_label(current_month.first);
    const QString previous_month_label = month_label(previous_month.first);
    const QString current_quarter_label = quarter_label(current_quarter.first);
    const QString previous_quarter_label = quarter_label(previous_quarter.first);
    const QString current_year_label = QStringLiteral("%1").arg(anchor.year(), 4, 10, QLatin1Char('0'));

    std::vector<BudgetSummaryRow> rows;
    rows.reserve(budgets.size());
    for (const auto& budget : budgets) {
        const QString kind = effective_kind(budget.category_kind);
        const QString period_type = effective_period_type(budget.period_type);
        const ConvertedBudget converted = convert_budget(budget.amount, budget.period_type);
        BudgetSummaryRow row;
        row.category_name = budget.category_path;
        row.category_kind = kind;
        row.period_type = period_type;
        row.month_budget = formatting::round_cents(converted.month);
        row.quarter_budget = formatting::round_cents(converted.quarter);
        row.year_budget = formatting::round_cents(converted.year);
        row.current_month_actual = _aggregate_actual_for_budget(budget.category_path, cm, kind);
        // Uses the unrounded budget, not the rounded month_budget stored above.
        row.current_month_delta = delta(row.current_month_actual, converted.month);
        row.previous_month_actual = _aggregate_actual_for_budget(budget.category_path, pm, kind);
        row.previous_month_delta = delta(row.previous_month_actual, converted.month);
        row.current_quarter_actual = _aggregate_actual_for_budget(budget.category_path, cq, kind);
        row.current_quarter_delta = delta(row.current_quarter_actual, converted.quarter);
        row.previous_quarter_actual = _aggregate_actual_for_budget(budget.category_path, pq, kind);
        row.previous_quarter_delta = delta(row.previous_quarter_actual, converted.quarter);
        row.current_year_actual = _aggregate_actual_for_budget(budget.category_path, cy, kind);
        row.current_year_delta = delta(row.current_year_actual, converted.year);
        row.anchor_date = anchor_text;
        row.current_month_label = current_month_label;
        row.previous_month_label = previous_month_label;
        row.current_quarter_label = current_quarter_label;
        row.previous_quarter_label = previous_quarter_label;
        row.current_year_label = current_year_label;
        rows.push_back(std::move(row));
    }
    sort_by_abs_then_name(rows, [](const BudgetSummaryRow& r) { return r.current_month_delta; });
    return rows;
}

// Every mode other than "quarters" means months. A missing or zero count takes the default, 4
// quarters or 6 months; others are clamped, so -3 gives 1 and 20 months give 12.
HistoryPlan _history_plan(const QString& mode, std::optional<int> periods, const QDate& anchor) {
    HistoryPlan plan;
    plan.quarters = mode == QLatin1String("quarters");
    int count = (periods && *periods != 0) ? *periods : (plan.quarters ? 4 : 6);
    count = std::clamp(count, 1, plan.quarters ? 8 : 12);
    // Counting down to 0 puts the anchor's own period last: three months from February 2024 are
    // 12.2023, 01.2024 and 02.2024.
    for (int i = count - 1; i >= 0; --i) {
        const PeriodBounds bounds =
            plan.quarters ? _quarter_bounds(_shift_quarter(anchor, -i)) : _month_bounds(_shift_month(anchor, -i));
        const QString label = plan.quarters ? quarter_label(bounds.first) : month_label(bounds.first);
        plan.periods.emplace_back(label, bounds);
    }
    return plan;
}

BudgetHistory budget_history_summary(const QString& mode, std::optional<int> periods,
                                     const std::optional<QString>& date_to, std::optional<qint64> account_id,
                                     const QString& date_basis) {
    const auto budgets = list_budget_rows(false);
    if (budgets.empty()) {
        BudgetHistory history;
        history.mode = mode;
        return history;
    }
    const QDate anchor = _resolve_budget_anchor_date(date_to, account_id, date_basis);
    const HistoryPlan plan = _history_plan(mode, periods, anchor);
    return _history_from_summaries(budgets, anchor, plan, _summaries_for_periods(plan.periods, account_id, date_basis));
}

// Applies today's stored budget amount to each past period. The summaries must be keyed by the
// labels of this same plan; a label without a summary yields an actual of zero.
BudgetHistory _history_from_summaries(const std::vector<BudgetRow>& budgets, const QDate& anchor,
                                      const HistoryPlan& plan,
                                      const std::map<QString, std::vector<CategorySummaryRow>>& summaries) {
    BudgetHistory history;
    const bool quarters = plan.quarters;
    history.mode = quarters ? QStringLiteral("quarters") : QStringLiteral("months");
    for (const auto& [label, bounds] : plan.periods) history.labels << label;
    static const std::vector<CategorySummaryRow> none;
    const auto rows_of = [&summaries](const QString& label) -> const std::vector<CategorySummaryRow>& {
        const auto found = summaries.find(label);
        return found != summaries.end() ? found->second : none;
    };
    const auto& period_list = plan.periods;

    const QString anchor_text = anchor.toString(Qt::ISODate);
    for (const auto& budget : budgets) {
        const QString kind = effective_kind(budget.category_kind);
        const ConvertedBudget converted = convert_budget(budget.amount, budget.period_type);
        // Kept unrounded for the differences; only the stored item.budget is rounded.
        const double period_budget = quarters ? converted.quarter : converted.month;
        BudgetHistoryRow row;
        row.category_name = budget.category_path;
        row.category_kind = kind;
        row.period_type = effective_period_type(budget.period_type);
        row.anchor_date = anchor_text;
        row.month_budget = formatting::round_cents(converted.month);
        row.quarter_budget = formatting::round_cents(converted.quarter);
        row.year_budget = formatting::round_cents(converted.year);
        for (const auto& [label, bounds] : period_list) {
            BudgetHistoryItem item;
            item.label = label;
            item.budget = formatting::round_cents(period_budget);
            item.actual = _aggregate_actual_for_budget(budget.category_path, rows_of(label), kind);
            item.delta = delta(item.actual, period_budget);
            row.history.push_back(item);
        }
        // The last item is the newest period because the plan runs oldest first; this value
        // decides the sort below.
        row.latest_delta = row.history.empty() ? 0.0 : row.history.back().delta;
        history.rows.push_back(std::move(row));
    }
    sort_by_abs_then_name(history.rows, [](const BudgetHistoryRow& r) { return r.latest_delta; });
    history.anchor_date = anchor_text;
    return history;
}

}  // namespace reporting
