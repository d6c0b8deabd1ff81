#pragma once
// Budgets against actual bookings: month, quarter and year to date around an
// anchor date, and the history of the last months or quarters.
#include "app/reporting/transaction_rows.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace reporting {

// One stored budget with its category.
struct BudgetRow {
    qint64 id = 0;
    qint64 category_id = 0;
    double amount = 0.0;
    QString period_type;  // "monthly" or "yearly"
    int active = 1;
    std::optional<QString> note;
    QString category_kind;
    QString category_path;
};

struct BudgetSummaryRow {
    QString category_name;
    QString category_kind;
    QString period_type;
    double month_budget = 0.0;
    double current_month_actual = 0.0;
    double current_month_delta = 0.0;
    double previous_month_actual = 0.0;
    double previous_month_delta = 0.0;
    double quarter_budget = 0.0;
    double current_quarter_actual = 0.0;
    double current_quarter_delta = 0.0;
    double previous_quarter_actual = 0.0;
    double previous_quarter_delta = 0.0;
    double year_budget = 0.0;
    double current_year_actual = 0.0;
    double current_year_delta = 0.0;
    QString anchor_date;
    QString current_month_label;
    QString previous_month_label;
    QString current_quarter_label;
    QString previous_quarter_label;
    QString current_year_label;
};

struct BudgetHistoryItem {
    QString label;
    double budget = 0.0;
    double actual = 0.0;
    double delta = 0.0;
};

struct BudgetHistoryRow {
    QString category_name;
    QString category_kind;
    QString period_type;
    QString anchor_date;
    std::vector<BudgetHistoryItem> history;  // in the order of BudgetHistory::labels
    double latest_delta = 0.0;
    double month_budget = 0.0;
    double quarter_budget = 0.0;
    double year_budget = 0.0;
};

struct BudgetHistory {
    QString mode;        // "months" or "quarters"; as passed when there are no budgets
    QStringList labels;  // oldest first
    std::vector<BudgetHistoryRow> rows;
    std::optional<QString> anchor_date;  // absent when there are no budgets
};

// Budgets of active categories (all categories with the flag), by path (NOCASE).
std::vector<BudgetRow> list_budget_rows(bool include_inactive = false);

// Only date_to, account_id and date_basis change the result; the other two
// are accepted so that callers pass their filters unchanged.
std::vector<BudgetSummaryRow> budget_summary(const std::optional<QString>& date_from = std::nullopt,
                                             const std::optional<QString>& date_to = std::nullopt, int report_level = 3,
                                             std::optional<qint64> account_id = std::nullopt,
                                             const QString& date_basis = QStringLiteral("booking"));

BudgetHistory budget_history_summary(const QString& mode = QStringLiteral("months"),
                                     std::optional<int> periods = std::nullopt,
                                     const std::optional<QString>& date_to = std::nullopt,
                                     std::optional<qint64> account_id = std::nullopt,
                                     const QString& date_basis = QStringLiteral("booking"));

// Building blocks of the evaluation.
struct PeriodBounds {
    QDate first;
    QDate last;
};

std::optional<QString> _latest_transaction_date(std::optional<qint64> account_id = std::nullopt,
                                                const QString& date_basis = QStringLiteral("booking"));
QDate _resolve_budget_anchor_date(const std::optional<QString>& date_to,
                                  std::optional<qint64> account_id = std::nullopt,
                                  const QString& date_basis = QStringLiteral("booking"));
// The anchor without a usable end date: the latest booking day (as _latest_transaction_date
// gives it), else today.
QDate _anchor_of_latest(const std::optional<QString>& latest_transaction_date);
PeriodBounds _month_bounds(const QDate& reference);
QDate _shift_month(const QDate& reference, int months);  // always the 15th of the month reached
PeriodBounds _quarter_bounds(const QDate& reference);
QDate _shift_quarter(const QDate& reference, int quarters);
PeriodBounds _year_bounds(const QDate& reference);  // 1 January up to the reference day

// One level-3 summary per named period, all from one read of the bookings.
std::map<QString, std::vector<CategorySummaryRow>> _summaries_for_periods(
    const std::vector<std::pair<QString, PeriodBounds>>& periods, std::optional<qint64> account_id,
    const QString& date_basis);
// The net total of the category's sub-tree; spending as a positive number for an
// expense budget, so that a refund anywhere in the sub-tree lowers it.
double _aggregate_actual_for_budget(const QString& category_path, const std::vector<CategorySummaryRow>& summary_rows,
                                    const QString& category_kind);

// budget_summary and budget_history_summary in two steps: the periods they need, then
// their rows from the level-3 summaries of those periods (by name, see _summaries_for_periods).
std::vector<std::pair<QString, PeriodBounds>> _budget_periods(const QDate& anchor);
std::vector<BudgetSummaryRow> _budget_rows(const std::vector<BudgetRow>& budgets, const QDate& anchor,
                                           const std::map<QString, std::vector<CategorySummaryRow>>& summaries);
struct HistoryPlan {
    bool quarters = false;
    std::vector<std::pair<QString, PeriodBounds>> periods;  // by label, oldest first
};
HistoryPlan _history_plan(const QString& mode, std::optional<int> periods, const QDate& anchor);
BudgetHistory _history_from_summaries(const std::vector<BudgetRow>& budgets, const QDate& anchor,
                                      const HistoryPlan& plan,
                                      const std::map<QString, std::vector<CategorySummaryRow>>& summaries);

}  // namespace reporting
