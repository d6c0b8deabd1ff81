#pragma once
// Category totals of a period against the period before or the same dates a year earlier.
#include "app/reporting/transaction_rows.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace reporting {

struct PeriodComparisonRow {
    QString category_name;
    QString category_kind;
    double current_amount = 0.0;
    double compare_amount = 0.0;
    double delta_amount = 0.0;
};

struct PeriodComparison {
    QString mode;        // as passed
    QString mode_label;  // "Vorjahreszeitraum" or "Vorperiode"
    QString current_label;
    QString compare_label;
    std::vector<PeriodComparisonRow> rows;
};

// mode "previous_year"; any other value means "previous_period".
PeriodComparison compare_periods(const QString& date_from, const QString& date_to, int report_level = 3,
                                 const QString& mode = QStringLiteral("previous_period"),
                                 std::optional<qint64> account_id = std::nullopt,
                                 const QString& date_basis = QStringLiteral("booking"));

// The two periods of a comparison; throws std::invalid_argument for a date that is not ISO.
struct ComparedPeriods {
    bool previous_year = false;
    QDate start;
    QDate end;
    QDate compare_start;
    QDate compare_end;
};
ComparedPeriods _compared_periods(const QString& date_from, const QString& date_to, const QString& mode);

// The comparison from the level summaries of the two periods.
PeriodComparison _comparison_from_summaries(const ComparedPeriods& periods, const QString& mode,
                                            const std::vector<CategorySummaryRow>& current,
                                            const std::vector<CategorySummaryRow>& compare);

}  // namespace reporting
