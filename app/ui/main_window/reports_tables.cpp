/*
 * Fills the period comparison, budget status and budget history tables. Each refresh method reads
 * the filters, has the reporting functions compute value-date figures and hands them to a free
 * show function, which writes the info text and the cells. The show functions take finished
 * figures, so a caller that already has them needs no second query. They still ask the tab for the
 * chosen mode or view, so the figures must belong to the current selection. Rows are written with
 * sorting switched off, and it comes back on only after the last cell is set.
 */
#include "app/ui/main_window/reports_tables.h"
#include "app/ui/main_window/column_fit.h"

#include "app/formatting.h"
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/period_comparison.h"
#include "app/text.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/widgets.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

using reporting::BudgetSummaryRow;

// Used by the tab's refresh too, which computes all figures in one read.
void show_comparison_figures(ReportsTab& tab, const std::optional<reporting::PeriodComparison>& figures);
void show_budget_figures(ReportsTab& tab, const std::vector<reporting::BudgetSummaryRow>& rows);
void show_history_figures(ReportsTab& tab, const std::optional<reporting::BudgetHistory>& figures);

// Turns the chosen view into column definitions and an info sentence; the filler then loops over
// the columns without knowing the view. The period labels and the anchor date come from the first
// row alone and head the columns for the whole table, so the rows passed in must share the same
// periods.
BudgetView budget_view_for(const QString& view, const BudgetSummaryRow& first) {
    const QString anchor = formatting::format_date_display(first.anchor_date);
    const QString prefix = QStringLiteral("Budgetkontrolle nach Valutadatum. Stichtag %1. ").arg(anchor);
    // Wraps a pointer to a row field in a getter, so one loop can read whichever figure a column
    // shows. Only columns created with deviation set to true are shaded later.
    auto col = [](const QString& header, double BudgetSummaryRow::*field, bool deviation = false) {
        return BudgetColumn{header, [field](const BudgetSummaryRow& r) { return r.*field; }, deviation};
    };
    // The empty getter marks the name column: the filler tests for it and writes the category name
    // instead of an amount.
    const BudgetColumn category{QStringLiteral("Kategorie"), {}, false};
    BudgetView result;
    if (view == QLatin1String("month")) {
        result.columns = {
            category,
            col(QStringLiteral("Budget Monat"), &BudgetSummaryRow::month_budget),
            col(QStringLiteral("Ist ") + first.current_month_label, &BudgetSummaryRow::current_month_actual),
            col(QStringLiteral("Abw. ") + first.current_month_label, &BudgetSummaryRow::current_month_delta, true),
            col(QStringLiteral("Ist ") + first.previous_month_label, &BudgetSummaryRow::previous_month_actual),
            col(QStringLiteral("Abw. ") + first.previous_month_label, &BudgetSummaryRow::previous_month_delta, true)};
        // The arg call binds before the plus, so %1 and %2 are filled in this literal alone and
        // the finished prefix with its date is not searched again.
        result.label = prefix + QStringLiteral("Monatssicht mit aktuellem Monat (%1) und Vormonat (%2).")
                                    .arg(first.current_month_label, first.previous_month_label);
    } else if (view == QLatin1String("quarter")) {
        result.columns = {
            category,
            col(QStringLiteral("Budget Quartal"), &BudgetSummaryRow::quarter_budget),
            col(QStringLiteral("Ist ") + first.current_quarter_label, &BudgetSummaryRow::current_quarter_actual),
            col(QStringLiteral("Abw. ") + first.current_quarter_label, &BudgetSummaryRow::current_quarter_delta, true),
            col(QStringLiteral("Ist ") + first.previous_quarter_label, &BudgetSummaryRow::previous_quarter_actual),
            col(QStringLiteral("Abw. ") + first.previous_quarter_label, &BudgetSummaryRow::previous_quarter_delta,
                true)};
        result.label = prefix + QStringLiteral("Quartalssicht mit aktuellem Quartal (%1) und Vorquartal (%2).")
                                    .arg(first.current_quarter_label, first.previous_quarter_label);
    } else if (view == QLatin1String("year")) {
        // Four columns only: unlike the month and quarter views, this one shows no preceding
        // period.
        result.columns = {
            category, col(QStringLiteral("Budget Jahr"), &BudgetSummaryRow::year_budget),
            col(QStringLiteral("Ist ") + first.current_year_label, &BudgetSummaryRow::current_year_actual),
            col(QStringLiteral("Abw. ") + first.current_year_label, &BudgetSummaryRow::current_year_delta, true)};
        result.label = prefix + QStringLiteral("Jahressicht kumuliert ab 01.01.%1.").arg(first.current_year_label);
    } else {
        // Any other view value ends up here, so an unknown one still gives a usable table. Ten
        // columns: the name, then budget, actual and deviation for the current month, quarter and
        // year.
        result.columns = {
            category,
            col(QStringLiteral("M Budget"), &BudgetSummaryRow::month_budget),
            col(QStringLiteral("M Ist ") + first.current_month_label, &BudgetSummaryRow::current_month_actual),
            col(QStringLiteral("M Δ"), &BudgetSummaryRow::current_month_delta, true),
            col(QStringLiteral("Q Budget"), &BudgetSummaryRow::quarter_budget),
            col(QStringLiteral("Q Ist ") + first.current_quarter_label, &BudgetSummaryRow::current_quarter_actual),
            col(QStringLiteral("Q Δ"), &BudgetSummaryRow::current_quarter_delta, true),
            col(QStringLiteral("J Budget"), &BudgetSummaryRow::year_budget),
            col(QStringLiteral("J Ist ") + first.current_year_label, &BudgetSummaryRow::current_year_actual),
            col(QStringLiteral("J Δ"), &BudgetSummaryRow::current_year_delta, true)};
        result.label =
            prefix + QStringLiteral(
                         "Kombinierte Sicht für aktuellen Monat (%1), aktuelles Quartal (%2) "
                         "und laufendes Jahr %3.")
                         .arg(first.current_month_label, first.current_quarter_label, first.current_year_label);
    }
    return result;
}

// Tells whether the category name is shaded. It looks at the current month, quarter and year
// whatever view is shown, so with a quarter delta of 12.50 the name is marked in the month view
// even if no month cell is. Preceding periods do not count, and income and neutral categories are
// never marked.
bool budget_row_exceeded(const BudgetSummaryRow& row) {
    if (row.category_kind == QLatin1String("income") || row.category_kind == QLatin1String("neutral")) return false;
    // The threshold lies just under one cent: an overrun of 0.01 counts, while a floating-point
    // remainder such as 0.000001 does not.
    return row.current_month_delta > 0.009 || row.current_quarter_delta > 0.009 || row.current_year_delta > 0.009;
}

// Returns 1 for favourable, -1 for unfavourable and 0 for no shading. The category kind plays no
// part here: a higher amount is the better one. Differences up to 0.004 either way, which round to
// 0.00, stay neutral.
int comparison_meaning(double delta) {
    if (delta > 0.004) return 1;
    if (delta < -0.004) return -1;
    return 0;
}

// Section -1 names no column, so when a filler switches sorting back on there is nothing to sort
// by and the rows stay as they were filled. Once the user clicks a header, that column becomes the
// sort column.
void keep_service_order(QTableWidget* table) {
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

// Same scale as comparison_meaning, but the sign depends on the kind. A delta of 25 gives -1 for
// an expense category and 1 for an income or neutral one; a kind that is neither of these two is
// treated as an expense.
int budget_meaning(double delta, const QString& category_kind) {
    const int sign = delta > 0.004 ? 1 : delta < -0.004 ? -1 : 0;
    // Only an expense budget counts spending as a positive actual.
    const bool spending = category_kind != QLatin1String("income") && category_kind != QLatin1String("neutral");
    return spending ? -sign : sign;
}

namespace {

QTableWidgetItem* text_item(const QString& text) { return widgets::make_table_item(text, text::case_fold(text)); }

// Passes the plain number along with its euro text, so the item is not limited to the formatted
// string.
QTableWidgetItem* amount_item(double value) {
    return widgets::make_table_item(formatting::format_euro(value), value, true);
}

// A meaning of 0 leaves the background untouched. The unfavourable colour is a parameter because
// the budget table uses a different one from the comparison and history tables.
void shade_by_meaning(QTableWidgetItem* item, int meaning, const QColor& unfavourable) {
    if (meaning > 0)
        item->setBackground(FAVOURABLE_COLOR);
    else if (meaning < 0)
        item->setBackground(unfavourable);
}

}  // namespace

// Without a comparison mode, or with either date open, nothing is computed and absent figures are
// passed on. The show function then uses the mode to tell these two cases apart.
void ReportsTab::refresh_comparison_table() {
    const QString mode = current_compare_mode();
    const std::optional<QString> date_from = current_date_from();
    const std::optional<QString> date_to = current_date_to();
    std::optional<reporting::PeriodComparison> comparison;
    if (mode != QLatin1String("none") && date_from && date_to) {
        comparison = reporting::compare_periods(*date_from, *date_to, current_report_level(), mode,
                                                current_account_id(), QStringLiteral("value"));
    }
    show_comparison_figures(*this, comparison);
}

void show_comparison_figures(ReportsTab& tab, const std::optional<reporting::PeriodComparison>& figures) {
    QTableWidget* compare_table = tab.compare_table;
    QLabel* compare_info_label = tab.compare_info_label;
    QGroupBox* compare_group = tab.compare_group;
    const QString mode = tab.current_compare_mode();
    // With sorting on, setting a cell in the sort column can move its row at once, and the next
    // cells for index r would land in another category's row. Setting the row count to 0 also
    // deletes the old items.
    compare_table->setSortingEnabled(false);
    compare_table->setRowCount(0);
    if (mode == QLatin1String("none")) {
        compare_info_label->setText(
            QStringLiteral("Kein Vergleich aktiv. Wählen Sie oben optional Vorperiode oder Vorjahreszeitraum."));
        compare_group->setVisible(false);
        return;
    }
    // A mode is chosen but there are no figures, which is what the refresh passes when a date is
    // missing. The group stays visible so that the user can read the request for a period.
    if (!figures) {
        compare_info_label->setText(QStringLiteral(
            "Für den Periodenvergleich bitte oben einen Zeitraum auswählen oder auf „Benutzerdefiniert“ wechseln. "
            "Grundlage ist das Valutadatum (mit Fallback auf Buchungstag)."));
        compare_group->setVisible(true);
        return;
    }
    const reporting::PeriodComparison& comparison = *figures;
    // The cut happens before the table sorts, so the order in which the comparison delivers its
    // rows decides which ones are shown; sorting by a header only rearranges those.
    const int count = std::min(int(comparison.rows.size()), COMPARISON_ROW_LIMIT);
    compare_info_label->setText(QStringLiteral("Aktuell: %1 | Vergleich: %2 (%3)")
                                    .arg(comparison.current_label, comparison.compare_label, comparison.mode_label));
    compare_group->setVisible(true);
    compare_table->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const reporting::PeriodComparisonRow& row = comparison.rows[size_t(r)];
        compare_table->setItem(r, 0, text_item(row.category_name));
        compare_table->setItem(r, 1, amount_item(row.current_amount));
        compare_table->setItem(r, 2, amount_item(row.compare_amount));
        QTableWidgetItem* delta = amount_item(row.delta_amount);
        shade_by_meaning(delta, comparison_meaning(row.delta_amount), UNFAVOURABLE_DIFFERENCE_COLOR);
        compare_table->setItem(r, 3, delta);
        compare_table->setItem(r, 4, text_item(formatting::label_kind(row.category_kind)));
    }
    compare_table->resizeColumnsToContents();
    // Switching sorting on sorts at once by the header's current sort column, so a column the user
    // picked earlier applies to the new rows too.
    compare_table->setSortingEnabled(true);
}

// Open dates are passed on as absent rather than stopping the evaluation as in the comparison; the
// reference date shown comes back in the rows.
void ReportsTab::refresh_budget_table() {
    show_budget_figures(*this, reporting::budget_summary(current_date_from(), current_date_to(), current_report_level(),
                                                         current_account_id(), QStringLiteral("value")));
}

void show_budget_figures(ReportsTab& tab, const std::vector<BudgetSummaryRow>& rows) {
    QTableWidget* budget_table = tab.budget_table;
    QLabel* budget_info_label = tab.budget_info_label;
    DraggableGroupBox* budget_box = tab.budget_box;
    budget_table->setSortingEnabled(false);
    budget_table->setRowCount(0);
    budget_box->setVisible(true);
    // Must come before the view is built, which reads rows.front(). The columns and headers of the
    // previous fill are left in place here.
    if (rows.empty()) {
        budget_info_label->setText(
            QStringLiteral("Noch keine Budgets angelegt. Hinterlegen Sie Ihre Planwerte auf der Seite „Budgets“."));
        budget_table->resizeColumnsToContents();  // whole headers also without rows
        return;
    }
    const BudgetView view = budget_view_for(tab.current_budget_view(), rows.front());
    budget_info_label->setText(view.label);
    // The count changes with the view, for example from ten columns to four when switching to the
    // year. It has to be set before the labels, which are assigned to existing columns.
    budget_table->setColumnCount(int(view.columns.size()));
    QStringList headers;
    for (const BudgetColumn& column : view.columns) headers << column.header;
    budget_table->setHorizontalHeaderLabels(headers);
    // Setting the labels has just created a header item for each column, so horizontalHeaderItem
    // returns no null pointer here.
    for (int c = 0; c < budget_table->columnCount(); ++c)
        budget_table->horizontalHeaderItem(c)->setToolTip(headers.at(c));
    budget_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const BudgetSummaryRow& row = rows[size_t(r)];
        for (int c = 0; c < int(view.columns.size()); ++c) {
            const BudgetColumn& column = view.columns[size_t(c)];
            QTableWidgetItem* item = nullptr;
            if (!column.value) {
                item = text_item(row.category_name);
                // A narrow panel elides the name; the whole one stays at hand.
                item->setToolTip(row.category_name);
                // Marks the category as a whole, independently of the shading of single deviation
                // cells in the same row.
                if (budget_row_exceeded(row)) item->setBackground(EXCEEDED_CATEGORY_COLOR);
            } else {
                const double value = column.value(row);
                item = amount_item(value);
                // Budgets and actuals stay unshaded. In an expense row a deviation of 30 has
                // meaning -1 and gets the unfavourable colour, while -30 gets the favourable one.
                if (column.deviation) {
                    shade_by_meaning(item, budget_meaning(value, row.category_kind), UNFAVOURABLE_DEVIATION_COLOR);
                }
            }
            // The table takes ownership of the item and deletes it when the rows are cleared on
            // the next fill.
            budget_table->setItem(r, c, item);
        }
    }
    fit_columns_to_view(budget_table, 0);
    budget_table->setSortingEnabled(true);
}

// Asks for four quarters or, for any other active view, six months, counted with the end date of
// the filter. The start date and the report level are not passed on, so changing them does not
// alter the history.
void ReportsTab::refresh_history_table() {
    const QString view = current_history_view();
    std::optional<reporting::BudgetHistory> history;
    if (view != QLatin1String("none")) {
        history = reporting::budget_history_summary(view, view == QLatin1String("quarters") ? 4 : 6, current_date_to(),
                                                    current_account_id(), QStringLiteral("value"));
    }
    show_history_figures(*this, history);
}

void show_history_figures(ReportsTab& tab, const std::optional<reporting::BudgetHistory>& figures) {
    QTableWidget* history_table = tab.history_table;
    QLabel* history_info_label = tab.history_info_label;
    QGroupBox* history_group = tab.history_group;
    QWidget* content = tab.content;
    const QString view = tab.current_history_view();
    history_table->setSortingEnabled(false);
    history_table->setRowCount(0);
    // The number of columns depends on the periods delivered, so they are dropped here and rebuilt
    // below together with their headers.
    history_table->setColumnCount(0);
    if (view == QLatin1String("none") || !figures) {
        history_group->setVisible(false);
        history_info_label->setText(QStringLiteral("Kein Verlauf aktiv."));
        // Showing or hiding the group changes the height the page needs; this tells the
        // surrounding layout to ask for the size again.
        content->updateGeometry();
        return;
    }
    const bool quarters = view == QLatin1String("quarters");
    const reporting::BudgetHistory& history = *figures;
    if (history.rows.empty()) {
        history_group->setVisible(true);
        history_info_label->setText(QStringLiteral("Noch keine Budgetdaten für den Verlauf vorhanden."));
        content->updateGeometry();
        return;
    }
    QStringList headers{QStringLiteral("Kategorie")};
    // Three columns per period after the name: four quarters make 1 + 4 * 3 = 13 columns, six
    // months 19.
    for (const QString& label : history.labels) {
        headers << label + QStringLiteral(" Budget") << label + QStringLiteral(" Ist") << label + QStringLiteral(" Δ");
    }
    history_table->setColumnCount(int(headers.size()));
    history_table->setHorizontalHeaderLabels(headers);
    history_group->setVisible(true);
    const QString anchor = formatting::format_date_display(history.anchor_date.value_or(QString()));
    const int n = int(history.labels.size());
    history_info_label->setText(
        quarters ? QStringLiteral("Budget-Verlauf nach Valutadatum. Stichtag %1. Angezeigt werden die letzten %2 "
                                  "Quartale.")
                       .arg(anchor)
                       .arg(n)
                 : QStringLiteral("Budget-Verlauf nach Valutadatum. Stichtag %1. Angezeigt werden die letzten %2 "
                                  "Monate.")
                       .arg(anchor)
                       .arg(n));
    history_table->setRowCount(int(history.rows.size()));
    for (int r = 0; r < int(history.rows.size()); ++r) {
        const reporting::BudgetHistoryRow& row = history.rows[size_t(r)];
        history_table->setItem(r, 0, text_item(row.category_name));
        int c = 1;
        for (const reporting::BudgetHistoryItem& item : row.history) {
            // The columns were counted from the labels, not from this row's items, so surplus
            // items are dropped. With 13 columns the last group starts at 10 and ends at 12; at c
            // = 13 the loop stops. A row with fewer items leaves its remaining cells empty.
            if (c + 2 >= history_table->columnCount()) break;
            history_table->setItem(r, c, amount_item(item.budget));
            history_table->setItem(r, c + 1, amount_item(item.actual));
            QTableWidgetItem* delta = amount_item(item.delta);
            // Uses the budget rule, not the comparison rule, because these deltas measure an
            // actual against a budget and their sign depends on the category kind.
            shade_by_meaning(delta, budget_meaning(item.delta, row.category_kind), UNFAVOURABLE_DIFFERENCE_COLOR);
            history_table->setItem(r, c + 2, delta);
            c += 3;
        }
    }
    history_table->resizeColumnsToContents();
    history_table->setSortingEnabled(true);
    content->updateGeometry();
}
