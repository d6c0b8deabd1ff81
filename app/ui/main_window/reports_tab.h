#pragma once
// The "Auswertung" tab: filters, summary line, three rearrangeable panels
// (legend, chart, budget status), the period comparison, the budget history
// and the two report exports. Every evaluation selects bookings by value date.
// The implementation is split by area: reports_tab.cpp (frame, filters,
// refresh), reports_panels.cpp (panel widgets, order and widths),
// reports_tables.cpp (comparison, budget and history tables),
// reports_chart.cpp (chart and legend), reports_exports.cpp (exports).
#include "app/reporting/transaction_rows.h"
#include "app/reports_view_service.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class ChartCanvas;
class DraggableGroupBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTextBrowser;
class QToolButton;
class SimpleAccountCombo;

inline const QString STALE_NOTE = QStringLiteral("Anzeige nicht aktuell – bitte aktualisieren");

class ReportsTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit ReportsTab(QWidget* parent = nullptr, bool fill_now = true);

    // ---- filters -----------------------------------------------------------
    QString current_period_mode() const;
    QString current_period_label() const;
    reports_view::PeriodBounds _period_bounds() const;
    std::optional<QString> current_date_from() const;
    std::optional<QString> current_date_to() const;
    int current_report_level() const;
    std::optional<qint64> current_account_id() const;
    QString current_chart_kind() const;
    QString current_chart_scope() const;
    QString current_compare_mode() const;
    QString current_budget_view() const;
    QString current_history_view() const;

    // Chooses the chart kind from outside (the settings dialog's default chart);
    // a change stores it and redraws, as a choice in the combo does.
    void set_chart_kind(const QString& chart_kind);
    void on_period_preset_changed(bool refresh_after = true);
    void on_chart_type_changed();
    void refresh();
    // Shows the note that the figures no longer match the filters (until the next refresh).
    void mark_out_of_date();
    void reset_filters();
    void refresh_secondary_panels();

    // ---- fitting the page ----------------------------------------------------
    // The filter rows fold into one summary line; unless the user chose, they
    // fold by themselves when the tab is lower than FOLD_BELOW_HEIGHT.
    static constexpr int FOLD_BELOW_HEIGHT = 800;
    // Legend, chart and budget status never get less height than this.
    static constexpr int PANEL_MIN_HEIGHT = 340;
    bool filters_folded() const;
    void set_filters_folded(bool folded);
    // "Zeitraum: Aktueller Monat (…) · Alle Konten · Ebene 3 · Torte"
    QString filter_summary_text() const;
    void update_filter_summary();
    // The panels take the height of the page that the rows above leave.
    void fit_panels_to_page();

    // ---- panels ------------------------------------------------------------
    QStringList current_report_panel_order() const;
    void reorder_report_panels(const QString& source_key, const QString& target_key);
    void apply_saved_report_panel_layout();
    void save_report_splitter_sizes();
    void apply_saved_report_splitter_sizes();

    // ---- tables ------------------------------------------------------------
    void refresh_comparison_table();
    void refresh_budget_table();
    void refresh_history_table();

    // ---- chart -------------------------------------------------------------
    QStringList available_chart_category_names() const;
    std::vector<reporting::CategorySummaryRow> selected_chart_rows();
    void choose_chart_categories();
    void reset_chart_categories();
    void _apply_chart_size(int row_count, const QString& chart_kind, const QStringList& labels);
    void _position_chart_scroll(const QString& chart_kind);
    void update_chart_category_list(const QStringList& labels, const std::vector<double>& amounts,
                                    const std::vector<int>& booking_counts, const QString& chart_kind,
                                    const QStringList& colors, const QStringList& kinds = {});
    void update_chart();

    // ---- exports -----------------------------------------------------------
    QString _suggest_export_file(const QString& suffix) const;
    void export_to_excel();
    void export_to_pdf();

    // ---- state -------------------------------------------------------------
    std::vector<reporting::CategorySummaryRow> current_summary_rows;
    std::optional<QStringList> selected_chart_categories;  // absent: all categories
    std::map<QString, DraggableGroupBox*> _report_panel_boxes;
    // The tooltip of each legend line, in chart order: the whole name and its figures.
    QStringList legend_tooltips;

    // ---- widgets -----------------------------------------------------------
    QScrollArea* scroll_area = nullptr;
    QWidget* content = nullptr;
    QToolButton* filters_toggle = nullptr;
    QWidget* filters_panel = nullptr;

    QComboBox* period_combo = nullptr;
    QToolButton* period_help_button = nullptr;
    QLabel* date_range_label = nullptr;
    QDateEdit* date_from_edit = nullptr;
    QDateEdit* date_to_edit = nullptr;
    SimpleAccountCombo* account_combo = nullptr;
    QComboBox* level_combo = nullptr;
    QPushButton* refresh_button = nullptr;
    QLabel* stale_label = nullptr;
    QWidget* date_group = nullptr;
    QPushButton* reset_button = nullptr;
    QPushButton* excel_button = nullptr;
    QPushButton* pdf_button = nullptr;

    QToolButton* chart_help_button = nullptr;
    QComboBox* chart_type_combo = nullptr;
    QComboBox* chart_scope_combo = nullptr;
    QPushButton* choose_categories_button = nullptr;
    QPushButton* show_all_categories_button = nullptr;

    QComboBox* compare_combo = nullptr;
    QToolButton* budget_help_button = nullptr;
    QComboBox* budget_view_combo = nullptr;
    QComboBox* history_combo = nullptr;
    QPushButton* secondary_refresh_button = nullptr;

    QLabel* summary_label = nullptr;
    QLabel* chart_hint_label = nullptr;

    QSplitter* report_splitter = nullptr;
    DraggableGroupBox* chart_list_box = nullptr;
    QTextBrowser* chart_list_browser = nullptr;
    DraggableGroupBox* chart_box = nullptr;
    QLabel* chart_title_label = nullptr;
    QLabel* chart_subtitle_label = nullptr;
    QScrollArea* chart_scroll = nullptr;
    QWidget* chart_container = nullptr;
    ChartCanvas* chart_canvas = nullptr;
    DraggableGroupBox* budget_box = nullptr;
    QLabel* budget_info_label = nullptr;
    QTableWidget* budget_table = nullptr;

    QGroupBox* compare_group = nullptr;
    QLabel* compare_info_label = nullptr;
    QTableWidget* compare_table = nullptr;
    QGroupBox* history_group = nullptr;
    QLabel* history_info_label = nullptr;
    QTableWidget* history_table = nullptr;
    QGroupBox* table_box = nullptr;
    QTableWidget* detail_table = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_summary_row(class QVBoxLayout* layout);
    void build_filter_row(QVBoxLayout* layout);
    void build_chart_options_row(QVBoxLayout* layout);
    void build_comparison_row(QVBoxLayout* layout);
    void build_panels(QVBoxLayout* layout);
    void build_lower_groups(QVBoxLayout* layout);
    DraggableGroupBox* build_legend_panel();
    DraggableGroupBox* build_chart_panel();
    DraggableGroupBox* build_budget_panel();
    void on_panel_dropped(const QString& source_key, const QString& target_key);
    void insert_panels(const QStringList& order);
    void schedule_chart_scroll(const QString& chart_kind);
    // Laying out the legend's cards is the dearest part of a redraw: the same text is not set again.
    void show_legend_html(const QString& html);
    // The legend's last figures, laid out again when its width changes.
    struct LegendInput {
        QStringList labels;
        std::vector<double> amounts;
        std::vector<int> booking_counts;
        QString chart_kind;
        QStringList colors;
    };
    LegendInput legend_input;
    int legend_width = 0;
    int panels_fitted_width = -1;
    void show_legend();
    // The whole name and figures of the legend entry under the pointer.
    bool show_legend_tooltip(class QHelpEvent* event);
    std::optional<bool> filters_folded_by_user;
    QString shown_legend_html;
    const class QTextDocument* shown_legend_document = nullptr;
    int shown_legend_revision = -1;
};
