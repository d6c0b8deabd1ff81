#pragma once
// The printable report of the Reports tab: A4 landscape, key figures, the
// chart as vector graphics, category totals, budgets and the comparison.
#include "app/export_service/excel_report.h"
#include "app/reporting/transaction_rows.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextCursor;

namespace export_service {

// Writes the report and returns the path. Failures (queries, chart, folder,
// file) reach the caller as exceptions. `progress` hears the category rows
// laid out, and is called between the layout rounds.
QString export_summary_to_pdf(const QString& file_path, const std::optional<QString>& date_from = std::nullopt,
                              const std::optional<QString>& date_to = std::nullopt,
                              const QString& chart_kind = QStringLiteral("bar"),
                              const QString& chart_scope = QStringLiteral("all"),
                              const std::optional<QStringList>& selected_category_names = std::nullopt,
                              int report_level = 3, std::optional<qint64> account_id = std::nullopt,
                              const ProgressCallback& progress = {});

// The legend table of the pie at the cursor: colour, name, bookings, amount,
// share of the drawn rows. `colors` has one hex text per row.
void build_pdf_pie_legend_table(QTextCursor& cursor, const std::vector<reporting::CategorySummaryRow>& rows,
                                const QStringList& colors);

}  // namespace export_service
