/*
 * Builds the Reports page and turns its filter widgets into figures, a chart and tables. The
 * current_* methods read the widgets at the moment of a call, refresh() passes them on as one
 * request and spreads the result over the detail table, the summary line, the chart and the
 * secondary tables. Most choices refresh at once, while dates and account just mark the shown
 * figures as outdated until the next refresh. The constructor has to build the rows in a fixed
 * order, because later steps connect to or read widgets of earlier ones. Heights and panel widths
 * are fitted from resizeEvent(), eventFilter() and zero-delay timers, which run after the layout
 * has settled.
 */
#include "app/ui/main_window/reports_tab.h"

#include "app/clock.h"
#include "app/formatting.h"
#include "app/reporting/report_figures.h"
#include "app/reporting/transaction_rows.h"
#include "app/settings_service.h"
#include "app/text.h"
#include "app/export_service/excel_report.h"
#include "app/reporting/other_currencies.h"
#include "app/ui/main_window/button_flow_layout.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/date_field.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tables.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/work_feedback.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QSignalBlocker>
#include <QDateEdit>
#include <QFrame>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <future>

namespace {

// The label is for display, the data is what the current_* methods read. The first entry becomes
// the current one while the combo has no connections yet, so the initial selection triggers no
// handler. The sequence of entries matters where reset_filters() selects by index.
QComboBox* make_combo(const QString& name, const std::vector<std::pair<QString, QVariant>>& entries, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [label, data] : entries) combo->addItem(label, data);
    return combo;
}

QPushButton* make_button(const QString& text, const QString& role, const QString& name, QWidget* parent) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(name);
    return button;
}

// The topic becomes part of the object name, for example help_button_report_period.
QToolButton* make_help(QWidget* parent, const QString& topic) {
    QToolButton* button = create_help_button(parent, topic);
    button->setObjectName(QStringLiteral("help_button_%1").arg(topic));
    return button;
}

QDateEdit* make_date_edit(const QString& name, const QDate& value, QWidget* parent) {
    auto* edit = new DateField(value, parent);
    edit->setObjectName(name);
    // Room for the widest date plus the pop-up arrow, whatever the style's padding.
    const int text_width = edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000"));
    edit->setMinimumWidth(text_width + 96);
    return edit;
}

// A label and its control, kept together when the row wraps.
QWidget* labelled(QWidget* parent, const QList<QWidget*>& parts) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (QWidget* part : parts) {
        // The parts arrive as children of the page or the filter panel. Moving them into the group
        // makes the row treat label and control as one item, and hiding the group hides them
        // together.
        part->setParent(group);
        row->addWidget(part);
    }
    return group;
}

// The fallback covers three cases: no combo yet, no current entry (currentData() is then invalid)
// and an entry with empty data.
QString combo_data(const QComboBox* combo, const QString& fallback) {
    const QVariant data = combo ? combo->currentData() : QVariant();
    return data.isValid() && !data.toString().isEmpty() ? data.toString() : fallback;
}

// Data that the combo does not contain leaves the selection as it is. Selecting the entry that is
// already current emits no signal, so connected handlers run on a real change alone.
void select_data(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

ReportsTab::ReportsTab(QWidget* parent, bool fill_now) : QWidget(parent) {
    setObjectName(QStringLiteral("reports_tab"));
    // Labels and the chart's frame inside the white panels take the panel's white,
    // not the page grey of the application's QWidget rule.
    setStyleSheet(QStringLiteral("QGroupBox QLabel, QWidget#reports_chart_container { background: transparent; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_area = new QScrollArea(this);
    scroll_area->setObjectName(QStringLiteral("reports_scroll_area"));
    // The page takes the width of the view and scrolls when it needs more height than the view
    // has.
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_area);

    content = new QWidget(scroll_area);
    content->setObjectName(QStringLiteral("reports_content"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    // Has to come before the filter rows: build_filter_row() connects the refresh and export
    // buttons that are created here.
    build_summary_row(layout);
    // The three rows of filters, folded together into the summary line on a low page.
    filters_panel = new QWidget(content);
    filters_panel->setObjectName(QStringLiteral("reports_filters_panel"));
    auto* filters_layout = new QVBoxLayout(filters_panel);
    filters_layout->setContentsMargins(0, 0, 0, 0);
    filters_layout->setSpacing(12);
    // The row builders create their widgets as children of content, so for these three calls
    // content stands for the filter panel. It has to be put back right after them: the splitter,
    // the lower groups and scroll_area->setWidget() below rely on content being the whole page.
    QWidget* const page = content;
    content = filters_panel;  // the rows' widgets are children of the panel
    build_filter_row(filters_layout);
    build_chart_options_row(filters_layout);
    build_comparison_row(filters_layout);
    content = page;
    layout->addWidget(filters_panel);

    summary_label = new QLabel(content);
    summary_label->setObjectName(QStringLiteral("reports_summary_label"));
    summary_label->setWordWrap(true);
    summary_label->setTextFormat(Qt::PlainText);
    layout->addWidget(summary_label);
    chart_hint_label = new QLabel(content);
    chart_hint_label->setObjectName(QStringLiteral("reports_chart_hint_label"));
    chart_hint_label->setWordWrap(true);
    chart_hint_label->setTextFormat(Qt::PlainText);
    layout->addWidget(chart_hint_label);

    // The stored chart kind is shown, not chosen: nothing is written while the window is built.
    const QString stored_kind = settings_service::load_app_settings().default_chart_type;
    const int kind_index = chart_type_combo->findData(stored_kind);
    {
        // The combo is already connected, and its handler would store the chart kind and redraw a
        // chart that is not built yet. The blocker ends with this scope, so later choices by the
        // user are handled as usual.
        const QSignalBlocker quiet(chart_type_combo);
        // A stored kind without an entry in the combo shows the pie, so that the combo does not
        // end up without a selection.
        chart_type_combo->setCurrentIndex(kind_index >= 0 ? kind_index
                                                          : chart_type_combo->findData(QStringLiteral("pie")));
    }
    // Brings the date fields in line with the initial preset. Without a refresh, because the
    // panels and tables that refresh() fills are created further down; the timer it starts fires
    // after the constructor has returned.
    on_period_preset_changed(false);

    build_panels(layout);
    build_lower_groups(layout);
    // Called once the page has its layout and its contents, as QScrollArea expects; the scroll
    // area then owns the page.
    scroll_area->setWidget(content);

    // Delayed until the event loop runs, so that the stored widths are applied to a splitter that
    // has been laid out. With this as the context object, the call is dropped if the tab is gone
    // by then.
    QTimer::singleShot(0, this, [this] { apply_saved_report_panel_layout(); });
    scroll_area->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    update_filter_summary();
    // splitterMoved reports handles moved by the user; setSizes() does not emit it, so applying
    // stored widths does not write them back.
    connect(report_splitter, &QSplitter::splitterMoved, this, [this] { save_report_splitter_sizes(); });

    // Without fill_now the tab stays without figures until refresh() is called.
    if (fill_now) refresh();
}

// The line that stays when the filters fold: what they are set to, the refresh and the exports.
void ReportsTab::build_summary_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    filters_toggle = new QToolButton(content);
    filters_toggle->setObjectName(QStringLiteral("reports_filters_toggle"));
    // Checked means that the filters are open; set_filters_folded() keeps the check mark and the
    // arrow in step with the panel.
    filters_toggle->setCheckable(true);
    filters_toggle->setChecked(true);
    filters_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filters_toggle->setAutoRaise(true);
    filters_toggle->setArrowType(Qt::DownArrow);
    // The summary gives way to the buttons: it elides, whole in its tooltip.
    filters_toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    filters_toggle->setMinimumWidth(160);
    // eventFilter() waits for resize events of this button, in order to shorten the summary text
    // anew for the new width.
    filters_toggle->installEventFilter(this);
    row->addWidget(filters_toggle, 1);
    refresh_button = make_button(QStringLiteral("Auswertung a&ktualisieren"), QStringLiteral("success"),
                                 QStringLiteral("reports_refresh_button"), content);
    row->addWidget(refresh_button);
    stale_label = new QLabel(STALE_NOTE, content);
    stale_label->setObjectName(QStringLiteral("reports_stale_label"));
    stale_label->setStyleSheet(QStringLiteral("color: #B45309; font-weight: 600;"));
    stale_label->setWordWrap(true);
    // Shown by mark_out_of_date() and hidden again at the end of refresh().
    stale_label->setVisible(false);
    row->addWidget(stale_label);
    excel_button = make_button(QStringLiteral("Nach E&xcel exportieren"), QStringLiteral("primary"),
                               QStringLiteral("reports_excel_button"), content);
    row->addWidget(excel_button);
    pdf_button = make_button(QStringLiteral("Nach &PDF exportieren"), QStringLiteral("primary"),
                             QStringLiteral("reports_pdf_button"), content);
    row->addWidget(pdf_button);
    layout->addLayout(row);
    // The signal carries the new check state, where true means open, hence the negation. It is
    // clicked rather than toggled because set_filters_folded() calls setChecked() itself: that
    // emits toggled but not clicked, so folding by code does not come back through this handler.
    connect(filters_toggle, &QToolButton::clicked, this, [this](bool open) { set_filters_folded(!open); });
}

// Creates the widgets first and connects them at the end, so that the default selections made on
// the way start no refresh.
void ReportsTab::build_filter_row(QVBoxLayout* layout) {
    // The rows wrap instead of pushing the tab wider than the window.
    auto* row = new ButtonFlowLayout(nullptr, 10);
    period_help_button = make_help(content, QStringLiteral("report_period"));
    std::vector<std::pair<QString, QVariant>> presets;
    // The presets keep their order in the combo; reset_filters() goes back to the first of them.
    for (const reports_view::PeriodPreset& preset : reports_view::PERIOD_PRESETS) {
        presets.emplace_back(preset.label, preset.key);
    }
    period_combo = make_combo(QStringLiteral("reports_period_combo"), presets, content);
    row->addWidget(
        labelled(content, {new QLabel(QStringLiteral("Zeitraum"), content), period_help_button, period_combo}));
    date_range_label = new QLabel(QStringLiteral("von / bis"), content);
    date_range_label->setObjectName(QStringLiteral("reports_date_range_label"));
    date_from_edit =
        make_date_edit(QStringLiteral("reports_date_from_edit"), formatting::default_from_qdate(), content);
    date_to_edit = make_date_edit(QStringLiteral("reports_date_to_edit"), formatting::default_to_qdate(), content);
    date_group = labelled(content, {date_range_label, date_from_edit, date_to_edit});
    row->addWidget(date_group);
    account_combo = new SimpleAccountCombo(true, content);
    account_combo->setObjectName(QStringLiteral("reports_account_combo"));
    row->addWidget(labelled(content, {new QLabel(QStringLiteral("Konto"), content), account_combo}));
    level_combo = make_combo(QStringLiteral("reports_level_combo"),
                             {{QStringLiteral("Nur Hauptkategorie"), 1},
                              {QStringLiteral("Bis Unterkategorie"), 2},
                              {QStringLiteral("Bis Detailkategorie"), 3}},
                             content);
    // Index 2 is the entry with level 3, the finest one. reset_filters() uses the same index, so a
    // new entry in this list affects both places.
    level_combo->setCurrentIndex(2);
    row->addWidget(labelled(content, {new QLabel(QStringLiteral("Ebene"), content), level_combo}));
    reset_button = make_button(QStringLiteral("Filter &zurücksetzen"), QStringLiteral("secondary"),
                               QStringLiteral("reports_reset_button"), content);
    row->addWidget(reset_button);
    layout->addLayout(row);

    connect(period_combo, &QComboBox::currentIndexChanged, this, [this] { on_period_preset_changed(true); });
    connect(level_combo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The busy object lives until the handler ends and so spans the whole refresh.
    connect(refresh_button, &QPushButton::clicked, this, [this] {
        const work_feedback::WaitCursor busy;
        refresh();
    });
    connect(reset_button, &QPushButton::clicked, this, [this] { reset_filters(); });
    connect(excel_button, &QPushButton::clicked, this, [this] { export_to_excel(); });
    connect(pdf_button, &QPushButton::clicked, this, [this] { export_to_pdf(); });
    // Dates and account take effect with the next refresh; until then the shown figures are marked.
    // Hidden date fields describe no shown period: changing them outdates nothing.
    auto date_changed = [this] {
        if (current_period_mode() == QLatin1String("custom")) mark_out_of_date();
    };
    connect(date_from_edit, &QDateEdit::dateChanged, this, date_changed);
    connect(date_to_edit, &QDateEdit::dateChanged, this, date_changed);
    connect(account_combo, &QComboBox::currentIndexChanged, this, [this] { mark_out_of_date(); });
    // The cast gives the list one common element type; without it the pointer to the account combo
    // differs from the other two and the list does not compile. Slots run in the order of their
    // connection, so the summary is updated after the handlers connected above.
    for (QComboBox* combo : {period_combo, static_cast<QComboBox*>(account_combo), level_combo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { update_filter_summary(); });
    connect(date_from_edit, &QDateEdit::dateChanged, this, [this] { update_filter_summary(); });
    connect(date_to_edit, &QDateEdit::dateChanged, this, [this] { update_filter_summary(); });
}

// Choices in this row concern the chart alone, so they lead to a redraw and not to a full
// refresh().
void ReportsTab::build_chart_options_row(QVBoxLayout* layout) {
    auto* row = new ButtonFlowLayout(nullptr, 10);
    chart_help_button = make_help(content, QStringLiteral("report_chart"));
    // The data strings are also what on_chart_type_changed() stores as the default chart type, so
    // renaming one would make an already stored value unknown to the combo.
    chart_type_combo = make_combo(
        QStringLiteral("reports_chart_type_combo"),
        {{QStringLiteral("Balken"), QStringLiteral("bar")}, {QStringLiteral("Torte"), QStringLiteral("pie")}}, content);
    row->addWidget(
        labelled(content, {new QLabel(QStringLiteral("Diagramm"), content), chart_help_button, chart_type_combo}));
    chart_scope_combo = make_combo(QStringLiteral("reports_chart_scope_combo"),
                                   {{QStringLiteral("Alle Kategorien"), QStringLiteral("all")},
                                    {QStringLiteral("Nur Ausgaben"), QStringLiteral("expense")},
                                    {QStringLiteral("Nur Einnahmen"), QStringLiteral("income")}},
                                   content);
    row->addWidget(labelled(content, {new QLabel(QStringLiteral("Inhalt"), content), chart_scope_combo}));
    choose_categories_button = make_button(QStringLiteral("Kategorien auswählen"), QStringLiteral("secondary"),
                                           QStringLiteral("reports_choose_categories_button"), content);
    row->addWidget(choose_categories_button);
    show_all_categories_button = make_button(QStringLiteral("Alle Kategorien zeigen"), QStringLiteral("secondary"),
                                             QStringLiteral("reports_show_all_categories_button"), content);
    row->addWidget(show_all_categories_button);
    layout->addLayout(row);

    connect(chart_type_combo, &QComboBox::currentIndexChanged, this, [this] { on_chart_type_changed(); });
    connect(chart_type_combo, &QComboBox::currentIndexChanged, this, [this] { update_filter_summary(); });
    connect(chart_scope_combo, &QComboBox::currentIndexChanged, this, [this] { update_chart(); });
    connect(choose_categories_button, &QPushButton::clicked, this, [this] { choose_chart_categories(); });
    connect(show_all_categories_button, &QPushButton::clicked, this, [this] { reset_chart_categories(); });
}

// The three choices differ in reach: a new comparison refreshes the whole tab, while the budget
// view and the history refill just their own tables.
void ReportsTab::build_comparison_row(QVBoxLayout* layout) {
    auto* row = new ButtonFlowLayout(nullptr, 10);
    compare_combo = make_combo(QStringLiteral("reports_compare_combo"),
                               {{QStringLiteral("Kein Vergleich"), QStringLiteral("none")},
                                {QStringLiteral("Mit Vorperiode"), QStringLiteral("previous_period")},
                                {QStringLiteral("Mit Vorjahreszeitraum"), QStringLiteral("previous_year")}},
                               content);
    row->addWidget(labelled(content, {new QLabel(QStringLiteral("Vergleich"), content), compare_combo}));
    budget_help_button = make_help(content, QStringLiteral("report_budget"));
    budget_view_combo = make_combo(QStringLiteral("reports_budget_view_combo"),
                                   {{QStringLiteral("Kombiniert"), QStringLiteral("combined")},
                                    {QStringLiteral("Monat"), QStringLiteral("month")},
                                    {QStringLiteral("Quartal"), QStringLiteral("quarter")},
                                    {QStringLiteral("Jahr"), QStringLiteral("year")}},
                                   content);
    row->addWidget(
        labelled(content, {new QLabel(QStringLiteral("Budgetsicht"), content), budget_help_button, budget_view_combo}));
    history_combo = make_combo(QStringLiteral("reports_history_combo"),
                               {{QStringLiteral("Kein Verlauf"), QStringLiteral("none")},
                                {QStringLiteral("Letzte 6 Monate"), QStringLiteral("months")},
                                {QStringLiteral("Letzte 4 Quartale"), QStringLiteral("quarters")}},
                               content);
    row->addWidget(labelled(content, {new QLabel(QStringLiteral("Verlauf"), content), history_combo}));
    secondary_refresh_button =
        make_button(QStringLiteral("Vergleich/Budgetstatus aktualisieren"), QStringLiteral("secondary"),
                    QStringLiteral("reports_secondary_refresh_button"), content);
    row->addWidget(secondary_refresh_button);
    layout->addLayout(row);

    connect(compare_combo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(budget_view_combo, &QComboBox::currentIndexChanged, this, [this] { refresh_budget_table(); });
    connect(history_combo, &QComboBox::currentIndexChanged, this, [this] { refresh_history_table(); });
    // Renews comparison, budgets and history together and leaves the summary, the detail table and
    // the chart alone.
    connect(secondary_refresh_button, &QPushButton::clicked, this, [this] {
        const work_feedback::WaitCursor busy;
        refresh_secondary_panels();
    });
}

// ---- filters ---------------------------------------------------------------

QString ReportsTab::current_period_mode() const { return combo_data(period_combo, QStringLiteral("all")); }

QString ReportsTab::current_period_label() const { return reports_view::period_label(current_period_mode()); }

// Computed anew on each call from the mode, today's date and both date fields, so a preset
// relative to today moves on when the day changes. Either end may be missing, and callers have to
// check both.
reports_view::PeriodBounds ReportsTab::_period_bounds() const {
    return reports_view::period_bounds(current_period_mode(), appclock::today(), date_from_edit->date(),
                                       date_to_edit->date());
}

std::optional<QString> ReportsTab::current_date_from() const { return _period_bounds().first; }

std::optional<QString> ReportsTab::current_date_to() const { return _period_bounds().second; }

// A missing combo or an entry without data counts as level 3, the finest. Other values are limited
// to 1 to 3: 2 stays 2, while 7 would become 3.
int ReportsTab::current_report_level() const {
    const QVariant data = level_combo ? level_combo->currentData() : QVariant();
    if (!data.isValid()) return 3;
    return std::clamp(data.toInt(), 1, 3);
}

// No value stands for all accounts; refresh() and the filter summary show "Alle Konten" in that
// case.
std::optional<qint64> ReportsTab::current_account_id() const {
    return account_combo ? account_combo->current_account_id() : std::nullopt;
}

// The bar is the fallback for a missing combo or selection. It differs from the constructor's
// fallback to the pie, which applies to a stored kind that the combo does not know.
QString ReportsTab::current_chart_kind() const { return combo_data(chart_type_combo, QStringLiteral("bar")); }

QString ReportsTab::current_chart_scope() const { return combo_data(chart_scope_combo, QStringLiteral("all")); }

QString ReportsTab::current_compare_mode() const { return combo_data(compare_combo, QStringLiteral("none")); }

QString ReportsTab::current_budget_view() const { return combo_data(budget_view_combo, QStringLiteral("combined")); }

QString ReportsTab::current_history_view() const { return combo_data(history_combo, QStringLiteral("none")); }

// Shows the date fields for the custom period and hides them for the others. The constructor
// passes false because there is nothing to fill yet; the combo's handler passes true.
void ReportsTab::on_period_preset_changed(bool refresh_after) {
    const bool custom = current_period_mode() == QLatin1String("custom");
    date_range_label->setVisible(custom);
    date_from_edit->setVisible(custom);
    date_to_edit->setVisible(custom);
    // The group is hidden as well as its parts, as it would otherwise remain in the row as an
    // empty item.
    date_group->setVisible(custom);
    // The date fields make the rows taller: the panels follow once the layout has settled.
    QTimer::singleShot(0, this, [this] { fit_panels_to_page(); });
    if (refresh_after) refresh();
}

// Acts through the combo: a real change runs on_chart_type_changed(), which stores the kind and
// redraws. An unknown kind or the current one changes nothing.
void ReportsTab::set_chart_kind(const QString& chart_kind) {
    const int index = chart_type_combo->findData(chart_kind);
    if (index >= 0) chart_type_combo->setCurrentIndex(index);
}

void ReportsTab::on_chart_type_changed() {
    // The chart follows the choice even when it cannot be stored.
    guarded_slots::run(this, QStringLiteral("Diagrammart speichern"), [&] {
        // Loads the settings afresh and replaces one field, so that other settings saved since the
        // tab was built are not overwritten with old values.
        settings_service::AppSettings settings = settings_service::load_app_settings();
        settings.default_chart_type = current_chart_kind();
        settings_service::save_app_settings(settings);
    });
    update_chart();
}

// Just sets the mark; the figures on screen remain those of the last refresh.
void ReportsTab::mark_out_of_date() {
    if (stale_label) stale_label->setVisible(true);
}

// The table fills of reports_tables.cpp, from figures already computed.
void show_comparison_figures(ReportsTab& tab, const std::optional<reporting::PeriodComparison>& figures);
void show_budget_figures(ReportsTab& tab, const std::vector<reporting::BudgetSummaryRow>& rows);
void show_history_figures(ReportsTab& tab, const std::optional<reporting::BudgetHistory>& figures);

namespace {

// What the tab's filters ask of one refresh; the evaluations select by value date.
reporting::ReportRequest figures_request(const ReportsTab& tab, bool with_summary) {
    // Filled from the widgets at the moment of the call, so it includes dates and an account that
    // were changed since the last refresh.
    reporting::ReportRequest request;
    request.with_summary = with_summary;
    request.date_from = tab.current_date_from();
    request.date_to = tab.current_date_to();
    request.report_level = tab.current_report_level();
    request.account_id = tab.current_account_id();
    // The same basis as in the query for other currencies in refresh(); with different ones, the
    // note about left-out bookings would cover another set than the totals.
    request.date_basis = QStringLiteral("value");
    request.compare_mode = tab.current_compare_mode();
    request.history_mode = tab.current_history_view();
    // Derived from history_mode, so it has to follow the line that sets the mode.
    request.history_periods = reporting::shown_history_periods(request.history_mode);
    return request;
}

void show_secondary_figures(ReportsTab& tab, const reporting::ReportFigures& figures) {
    show_comparison_figures(tab, figures.comparison);
    show_budget_figures(tab, figures.budgets);
    show_history_figures(tab, figures.history);
}

}  // namespace

// The central path from filters to display. It replaces current_summary_rows first, because the
// totals and the chart are meant to show the rows just read, then fills the tables from the same
// set of figures, so that they agree with each other.
void ReportsTab::refresh() {
    const auto [date_from, date_to] = _period_bounds();
    // The account list is renewed before the account is read, so the id used below belongs to an
    // entry of the new list.
    account_combo->reload_items();
    // What the euro figures leave out, read on a second connection meanwhile.
    std::future<reporting::OtherCurrencies> others_read =
        std::async(std::launch::async, [from = date_from, to = date_to, account_id = current_account_id()] {
            return reporting::other_currency_bookings(from, to, account_id, QStringLiteral("value"));
        });
    // Summary, comparison, budgets and history from one read of the bookings.
    reporting::ReportFigures figures = reporting::report_figures(figures_request(*this, true));
    // Moves just the summary out; comparison, budgets and history stay in figures and are used at
    // the end.
    current_summary_rows = std::move(figures.summary);

    // While sorting is on, setting an item in the sort column can move its row at once, and the
    // remaining cells of that row would then land in another one. It is switched on again after
    // the last cell.
    detail_table->setSortingEnabled(false);
    detail_table->clearContents();
    detail_table->setRowCount(int(current_summary_rows.size()));
    for (int r = 0; r < int(current_summary_rows.size()); ++r) {
        const reporting::CategorySummaryRow& row = current_summary_rows[size_t(r)];
        const QString kind = formatting::label_kind(row.category_kind);
        detail_table->setItem(r, 0, widgets::make_table_item(row.category_name, text::case_fold(row.category_name)));
        detail_table->setItem(r, 1, widgets::make_table_item(kind, text::case_fold(kind)));
        detail_table->setItem(r, 2, widgets::make_table_item(row.booking_count, row.booking_count));
        detail_table->setItem(
            r, 3, widgets::make_table_item(formatting::format_euro(row.total_amount), row.total_amount, true));
    }
    // Gross, as the chart and both exports compute them.
    const export_service::Totals totals = export_service::calculate_totals(current_summary_rows);
    // Waits for the second query if it is still running and rethrows an exception from it here. A
    // future gives up its result once, so get() may not be called again on it.
    const QString left_out = reporting::other_currency_note(others_read.get());
    // The whole period has no dates to add and shows its label alone. Other presets get their
    // range in brackets, with an invalid QVariant for an end that is not set.
    const QString period_display =
        current_period_mode() == QLatin1String("all")
            ? current_period_label()
            : QStringLiteral("%1 (%2)").arg(current_period_label(),
                                            formatting::make_period_text(date_from ? QVariant(*date_from) : QVariant(),
                                                                         date_to ? QVariant(*date_to) : QVariant()));
    const QString account_text = current_account_id() ? account_combo->currentText() : QStringLiteral("Alle Konten");
    // All six values go into a single arg() call, which fills the places in one pass; with chained
    // calls, a "%5" inside an account name would be taken for a place. The note about other
    // currencies is appended outside of it and appears when it has text.
    summary_label->setText(
        QStringLiteral("Zeitraum nach Valutadatum: %1 | Konto: %2 | Ebene: %3 | Einnahmen gesamt: %4 | "
                       "Ausgaben gesamt: %5 | Saldo: %6")
            .arg(period_display, account_text, level_combo->currentText(), formatting::format_euro(totals.income_total),
                 formatting::format_euro(totals.expense_total), formatting::format_euro(totals.saldo)) +
        (left_out.isEmpty() ? QString() : QStringLiteral(" | ") + left_out));
    detail_table->resizeColumnsToContents();
    // Switching sorting on sorts the rows at once by the column and direction in the header, so
    // the user's choice survives a refresh.
    detail_table->setSortingEnabled(true);

    update_chart();
    show_secondary_figures(*this, figures);
    // Comes last, so the mark goes away once the new figures are on display, including a mark that
    // was set in the course of this refresh. After an exception further up it stays as it was.
    stale_label->setVisible(false);
}

// Selecting an entry runs the handlers of those combos that really change. The closing refresh()
// is needed all the same: dates and account only set the outdated mark, and combos already at
// their default emit nothing. The chart type is left alone, as it is a stored setting and not a
// filter of this view.
void ReportsTab::reset_filters() {
    period_combo->setCurrentIndex(0);
    date_from_edit->setDate(formatting::default_from_qdate());
    date_to_edit->setDate(formatting::default_to_qdate());
    level_combo->setCurrentIndex(2);
    account_combo->setCurrentIndex(0);
    select_data(compare_combo, QStringLiteral("none"));
    select_data(budget_view_combo, QStringLiteral("combined"));
    select_data(history_combo, QStringLiteral("none"));
    // Cleared before the scope is selected, because a change of scope redraws the chart at once
    // and would still use the old selection of categories.
    selected_chart_categories.reset();
    select_data(chart_scope_combo, QStringLiteral("all"));
    refresh();
}

// Asks for figures without the summary, under the filters as they stand now. The outdated mark is
// not touched, since the summary, the detail table and the chart still show the previous state.
void ReportsTab::refresh_secondary_panels() {
    show_secondary_figures(*this, reporting::report_figures(figures_request(*this, false)));
}

void ReportsTab::build_lower_groups(QVBoxLayout* layout) {
    // Constructing the layout with the group as its parent also installs it there, so the group
    // owns the layout that is returned.
    auto group_layout = [](QGroupBox* group) {
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(0, 6, 0, 0);
        return inner;
    };

    compare_group = new QGroupBox(QStringLiteral("Periodenvergleich"), content);
    compare_group->setObjectName(QStringLiteral("reports_compare_group"));
    QVBoxLayout* compare_layout = group_layout(compare_group);
    compare_info_label = new QLabel(compare_group);
    compare_info_label->setObjectName(QStringLiteral("reports_compare_info_label"));
    compare_info_label->setWordWrap(true);
    compare_info_label->setTextFormat(Qt::PlainText);
    compare_layout->addWidget(compare_info_label);
    // Starts with headers and no rows; the rows arrive with the first refresh.
    compare_table = new QTableWidget(0, 5, compare_group);
    compare_table->setObjectName(QStringLiteral("reports_compare_table"));
    compare_table->setHorizontalHeaderLabels({QStringLiteral("Kategorie"), QStringLiteral("Aktuell"),
                                              QStringLiteral("Vergleich"), QStringLiteral("Delta"),
                                              QStringLiteral("Typ")});
    widgets::configure_table(compare_table, true);
    compare_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    compare_table->verticalHeader()->setVisible(false);
    compare_table->setMinimumHeight(220);
    keep_service_order(compare_table);
    compare_layout->addWidget(compare_table);
    layout->addWidget(compare_group);

    history_group = new QGroupBox(QStringLiteral("Budget-Verlauf"), content);
    history_group->setObjectName(QStringLiteral("reports_history_group"));
    QVBoxLayout* history_layout = group_layout(history_group);
    history_info_label = new QLabel(history_group);
    history_info_label->setObjectName(QStringLiteral("reports_history_info_label"));
    history_info_label->setWordWrap(true);
    history_info_label->setTextFormat(Qt::PlainText);
    history_layout->addWidget(history_info_label);
    // Starts without columns, unlike the other tables, so headers and columns are set when the
    // history is filled in.
    history_table = new QTableWidget(0, 0, history_group);
    history_table->setObjectName(QStringLiteral("reports_history_table"));
    widgets::configure_table(history_table, false);
    history_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_table->verticalHeader()->setVisible(false);
    history_table->setMinimumHeight(230);
    keep_service_order(history_table);
    history_layout->addWidget(history_table);
    // Hidden at first, which matches the initial "Kein Verlauf" of the history combo.
    history_group->setVisible(false);
    layout->addWidget(history_group);

    table_box = new QGroupBox(QStringLiteral("Detailtabelle"), content);
    table_box->setObjectName(QStringLiteral("reports_detail_group"));
    table_box->setToolTip(
        QStringLiteral("Die Detailtabelle ist derzeit ausgeblendet, weil die linke Legende bereits "
                       "die wichtigsten Werte enthält."));
    QVBoxLayout* detail_layout = group_layout(table_box);
    // refresh() writes to this table even though its group is hidden below, so it has to exist,
    // with these four columns in this order.
    detail_table = new QTableWidget(0, 4, table_box);
    detail_table->setObjectName(QStringLiteral("reports_detail_table"));
    detail_table->setHorizontalHeaderLabels(
        {QStringLiteral("Kategorie"), QStringLiteral("Typ"), QStringLiteral("Buchungen"), QStringLiteral("Summe")});
    widgets::configure_table(detail_table, true);
    detail_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detail_table->verticalHeader()->setVisible(false);
    detail_table->setMinimumHeight(420);
    detail_table->setSortingEnabled(true);
    detail_layout->addWidget(detail_table);
    table_box->setVisible(false);
    layout->addWidget(table_box);
}

// ---- fitting the page ------------------------------------------------------

bool ReportsTab::filters_folded() const { return filters_panel && filters_panel->isHidden(); }

// Used for the user's click as well as for automatic folding. Both leave a value in
// filters_folded_by_user, which stops resizeEvent() from folding; after an automatic fold
// resizeEvent() clears it again.
void ReportsTab::set_filters_folded(bool folded) {
    filters_folded_by_user = folded;
    filters_panel->setVisible(!folded);
    filters_toggle->setChecked(!folded);
    filters_toggle->setArrowType(folded ? Qt::RightArrow : Qt::DownArrow);
    // The long chart hint is worth its two lines only beside the open filters; folded, it is the chart's tooltip.
    chart_hint_label->setVisible(!folded);
    // Hiding or showing the rows takes effect in the layout later, so the position of the panels
    // is measured after control has returned to the event loop.
    QTimer::singleShot(0, this, [this] { fit_panels_to_page(); });
}

// Gives, for instance, "Zeitraum: … · Alle Konten · Ebene 3 · Torte", with the dates in brackets
// after any period but the whole one. It reads the widgets, so after a change of date or account
// it can be ahead of the figures shown.
QString ReportsTab::filter_summary_text() const {
    QString period = current_period_label();
    if (current_period_mode() != QLatin1String("all")) {
        const auto [date_from, date_to] = _period_bounds();
        period += QStringLiteral(" (%1)").arg(formatting::make_period_text(
            date_from ? QVariant(*date_from) : QVariant(), date_to ? QVariant(*date_to) : QVariant()));
    }
    const QString account = current_account_id() ? account_combo->currentText() : QStringLiteral("Alle Konten");
    return QStringLiteral("Zeitraum: %1 \u00B7 %2 \u00B7 Ebene %3 \u00B7 %4")
        .arg(period, account, QString::number(current_report_level()), chart_type_combo->currentText());
}

void ReportsTab::update_filter_summary() {
    // A resize of the button can arrive through the event filter while the page is still being
    // built, before the chart type combo exists.
    if (!filters_toggle || !chart_type_combo) return;
    const QString text = filter_summary_text();
    // Room for the arrow and the button's margins.
    const int room = std::max(40, filters_toggle->width() - 36);
    filters_toggle->setText(filters_toggle->fontMetrics().elidedText(text, Qt::ElideRight, room));
    filters_toggle->setToolTip(text);
    // Carries the full text, so that a screen reader does not get the shortened one.
    filters_toggle->setAccessibleName(QStringLiteral("Filter: ") + text);
}

// Makes the panels reach down to the lower edge of the visible page, with the lower groups
// following below. With a view of 900, 260 taken by the rows above and a margin of 16, 624 remain;
// if less than PANEL_MIN_HEIGHT remains, that minimum holds and the page scrolls. The position is
// measured within the page, so how far it is scrolled does not matter.
void ReportsTab::fit_panels_to_page() {
    if (!report_splitter || !scroll_area) return;
    // What the rows above the panels leave of the visible page, down to the panels' own minimum.
    const int above = report_splitter->mapTo(content, QPoint(0, 0)).y();
    const int bottom_margin = content->layout() ? content->layout()->contentsMargins().bottom() : 0;
    const int room = scroll_area->viewport()->height() - above - bottom_margin;
    const int wanted = std::max(PANEL_MIN_HEIGHT, room);
    // A new minimum height causes another layout request, which eventFilter() answers with this
    // method. Setting it on a real difference alone lets that cycle come to rest.
    if (report_splitter->minimumHeight() != wanted) report_splitter->setMinimumHeight(wanted);
}

void ReportsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Automatic folding works as long as the user has not used the toggle; from then on their
    // choice holds at whatever height.
    if (!filters_folded_by_user) {
        const bool fold = height() < FOLD_BELOW_HEIGHT;
        // Acts just when the height crosses the limit. filters_folded() tests isHidden(), which
        // reports explicit hiding, so filters on a tab page that is merely not in front do not
        // count as folded.
        if (fold != filters_folded()) {
            set_filters_folded(fold);
            // set_filters_folded() has just recorded this fold as a choice of the user; clearing
            // it keeps the automatic folding active for later resizes.
            filters_folded_by_user.reset();
        }
    }
}

// Watches the filter toggle, the page, its viewport and the legend's viewport. Apart from tooltips
// of the legend, events are passed on after the reaction, so the widgets still handle them. The
// null checks are there because events can arrive before the later widgets are built.
bool ReportsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filters_toggle && event->type() == QEvent::Resize) update_filter_summary();
    // Rows above the panels that grow or shrink (the date fields, a wrapped line) move the panels.
    if (watched == content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fit_panels_to_page(); });
    if (scroll_area && watched == scroll_area->viewport() && event->type() == QEvent::Resize) {
        fit_panels_to_page();
        // A narrower page shares the loss among the panels as stored, instead of taking it all from the chart.
        const int width = scroll_area->viewport()->width();
        // A change of height alone does not touch the widths. The new width is noted before the
        // timer starts, so repeated events with the same width start a single one, and the delay
        // lets the splitter take its new width first.
        if (width != panels_fitted_width) {
            panels_fitted_width = width;
            QTimer::singleShot(0, this, [this] { apply_saved_report_splitter_sizes(); });
        }
    }
    if (chart_list_browser && watched == chart_list_browser->viewport()) {
        // The legend depends on the width, so it is built again when the viewport differs from
        // legend_width and left alone when just the height changes.
        if (event->type() == QEvent::Resize && chart_list_browser->viewport()->width() != legend_width) show_legend();
        // Events of type ToolTip are QHelpEvent objects, which makes the cast valid. The returned
        // value decides whether the event ends here or goes on to the browser.
        if (event->type() == QEvent::ToolTip) return show_legend_tooltip(static_cast<QHelpEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}
