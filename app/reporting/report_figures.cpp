/*
 * Collects the periods of all requested figures in one list, has them summed in one call and hands
 * each figure its part of the results. report_figures loads the budgets first; plan_periods then
 * fills the list and notes where each group starts, and those indexes are valid because the
 * summaries come back in list order. Budget and history periods depend on an anchor day, which
 * therefore has to be known before plan_periods runs.
 */
#include "app/reporting/report_figures.h"

#include "app/reporting/period_buckets.h"

#include <future>
#include <map>

namespace reporting {
namespace {

bool is_given(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// Budgets and history are summed at level 3, the deepest roll-up, whatever report_level the
// request carries.
SummaryPeriod level3_period(const PeriodBounds& bounds) {
    return {bounds.first.toString(Qt::ISODate), bounds.last.toString(Qt::ISODate), 3};
}

}  // namespace

ReportFigures report_figures(const ReportRequest& request) {
    ReportFigures figures;
    // Budget status and history share the budgets and the anchor day.
    const bool with_history = request.history_mode != QLatin1String("none");
    std::vector<BudgetRow> budgets;
    if (request.with_budgets || with_history) budgets = list_budget_rows(false);

    std::vector<SummaryPeriod> periods;
    std::optional<ComparedPeriods> compared;
    size_t compare_index = 0;
    std::optional<QDate> anchor;
    std::vector<std::pair<QString, PeriodBounds>> budget_periods;
    size_t budget_index = 0;
    std::optional<HistoryPlan> plan;
    size_t history_index = 0;
    // Every period the figures need, once the anchor day is known.
    const auto plan_periods = [&] {
        if (request.with_summary) periods.push_back({request.date_from, request.date_to, request.report_level});
        // The comparison, as the tab asks for it: a mode and both bounds.
        if (request.compare_mode != QLatin1String("none") && is_given(request.date_from) && is_given(request.date_to)) {
            compared = _compared_periods(*request.date_from, *request.date_to, request.compare_mode);
            compare_index = periods.size();
            periods.push_back(
                {compared->start.toString(Qt::ISODate), compared->end.toString(Qt::ISODate), request.report_level});
            periods.push_back({compared->compare_start.toString(Qt::ISODate),
                               compared->compare_end.toString(Qt::ISODate), request.report_level});
        }
        // Taken from the current length because earlier groups may be missing: with a summary at 0
        // and a comparison at 1 and 2, budget_index is 3; with neither it is 0.
        budget_index = periods.size();
        if (request.with_budgets && anchor) {
            budget_periods = _budget_periods(*anchor);
            for (const auto& [name, bounds] : budget_periods) periods.push_back(level3_period(bounds));
        }
        history_index = periods.size();
        if (with_history && anchor) {
            plan = _history_plan(request.history_mode, request.history_periods, *anchor);
            for (const auto& [label, bounds] : plan->periods) periods.push_back(level3_period(bounds));
        }
        return periods;
    };

    std::vector<std::vector<CategorySummaryRow>> summaries;
    if (!budgets.empty() && request.with_summary && !is_given(request.date_from) && !is_given(request.date_to)) {
        // The summary takes every booking (of the account) whatever the budget periods are:
        // the latest booking day that anchors them is looked up while the bookings are read.
        std::future<std::optional<QString>> latest =
            std::async(std::launch::async, [account_id = request.account_id, basis = request.date_basis] {
                return _latest_transaction_date(account_id, basis);
            });
        // Without date bounds, any budget or history period lies within what is read. No
        // comparison arises in this branch, since it needs both bounds.
        const BookingFilter everything{
            .account_id = request.account_id, .date_basis = request.date_basis, .evaluated_only = true};
        summaries = category_summaries_of_read(everything, [&] {
            // get waits for the look-up thread and rethrows its exception here. The anchor must be
            // set before plan_periods, which otherwise leaves out the budget and history periods.
            anchor = _anchor_of_latest(latest.get());
            return plan_periods();
        });
    } else {
        if (!budgets.empty()) {
            anchor = _resolve_budget_anchor_date(request.date_to, request.account_id, request.date_basis);
        }
        // plan_periods runs while the arguments are evaluated, before any booking is summed, so
        // the anchor has to be set by then.
        summaries = category_summaries(plan_periods(), request.account_id, request.date_basis);
    }

    if (request.with_summary) figures.summary = std::move(summaries[0]);
    if (compared) {
        figures.comparison = _comparison_from_summaries(*compared, request.compare_mode, summaries[compare_index],
                                                        summaries[compare_index + 1]);
    }
    // By name as _summaries_for_periods keys them: the first period of a name counts.
    const auto named = [&summaries](const std::vector<std::pair<QString, PeriodBounds>>& list, size_t first) {
        std::map<QString, std::vector<CategorySummaryRow>> by_name;
        // emplace ignores a repeated name while i still advances, so later names keep their own
        // summary: for names A, A, B and first 3, A gets summary 3 and B gets 5.
        for (size_t i = 0; i < list.size(); ++i) by_name.emplace(list[i].first, summaries[first + i]);
        return by_name;
    };
    if (request.with_budgets && anchor) {
        figures.budgets = _budget_rows(budgets, *anchor, named(budget_periods, budget_index));
    }
    if (with_history) {
        if (plan) {
            figures.history = _history_from_summaries(budgets, *anchor, *plan, named(plan->periods, history_index));
        } else {
            // History was asked for but there is no anchor day: only the mode is filled in, and
            // the result still differs from the absent history that means not asked for.
            BudgetHistory history;
            history.mode = request.history_mode;
            figures.history = history;
        }
    }
    return figures;
}

}  // namespace reporting
