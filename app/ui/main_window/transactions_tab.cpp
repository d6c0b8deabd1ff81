/*
 * Builds the bookings page and carries its actions from the filter controls through the list model
 * to the edit services. refresh() turns the controls into a filter, has the model list it, sorts,
 * and puts selection and column layout back. Actions collect booking ids rather than row numbers,
 * because rows move. They write inside guarded_slots::run and, after a successful write, go
 * through after_edit(), which corrects the listed rows in place and then lets the reports
 * recompute. Column changes made by code are either wrapped in LayoutChange or made with the
 * header's signals blocked, so that just the user's own drags are stored as they happen.
 */
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/button_flow_layout.h"

#include "app/clock.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/help_content.h"
#include "app/reporting/category_tree.h"
#include "app/reporting/transaction_rows.h"
#include "app/reports_view_service.h"
#include "app/rule_service.h"
#include "app/text.h"
#include "app/transaction_edit_service.h"
#include "app/transactions_columns.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/booking_details_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/date_field.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transfer_actions.h"
#include "app/transfer_candidates.h"
#include "app/transfer_service.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"
#include "app/ui/work_feedback.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace cols = transactions_columns;

namespace {

// The layout is stored at each change; a refused write keeps the layout on screen.
const QString COLUMN_LAYOUT_ACTION = QStringLiteral("Spaltenanordnung speichern");

// A typed date is taken as a whole, not checked section by section against the date shown.
QDateEdit* make_date_edit(QWidget* parent, const QString& object_name, const QDate& date) {
    auto* edit = new DateField(date, parent);
    edit->setObjectName(object_name);
    // The style sheet's padding would cut off the year otherwise.
    edit->setMinimumWidth(160);
    return edit;
}

QPushButton* make_button(QWidget* parent, const QString& object_name, const QString& text, const QString& role) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(object_name);
    return button;
}

}  // namespace

// The callback may be empty; it is tested before each call. With fill_now false the tab is
// complete but lists nothing until refresh() is called.
TransactionsTab::TransactionsTab(std::function<void()> refresh_reports_callback, QWidget* parent, bool fill_now)
    : QWidget(parent), refresh_reports_callback_(std::move(refresh_reports_callback)) {
    setObjectName(QStringLiteral("transactions_tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    // First row: filters. Both rows wrap on a narrow window instead of widening it beyond the screen.
    auto* filter_row = new ButtonFlowLayout(nullptr, 10);
    search_edit = new QLineEdit(this);
    search_edit->setObjectName(QStringLiteral("transactions_search_edit"));
    search_edit->setPlaceholderText(QStringLiteral("Suche in Name, IBAN, BIC, Buchungstext oder Verwendungszweck"));
    search_edit->setClearButtonEnabled(true);
    search_edit->setMinimumWidth(280);
    connect(search_edit, &QLineEdit::returnPressed, this, &TransactionsTab::refresh);

    category_filter = new SimpleCategoryCombo(true, this);
    category_filter->setObjectName(QStringLiteral("transactions_category_filter"));
    category_filter->setAccessibleName(QStringLiteral("Kategoriefilter"));
    account_filter = new SimpleAccountCombo(true, this);
    account_filter->setObjectName(QStringLiteral("transactions_account_filter"));
    account_filter->setAccessibleName(QStringLiteral("Kontofilter"));
    // Long category paths and account names with IBAN would widen the row
    // beyond the window; the open list still shows them in full.
    category_filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    category_filter->setMinimumContentsLength(10);
    account_filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    account_filter->setMinimumContentsLength(8);

    auto* period_label = new QLabel(QStringLiteral("Zeitraum"), this);
    period_combo = new QComboBox(this);
    period_combo->setObjectName(QStringLiteral("transactions_period_combo"));
    for (const reports_view::PeriodPreset& preset : reports_view::PERIOD_PRESETS) {
        period_combo->addItem(preset.label, preset.key);
    }
    // Connected after the loop on purpose: the first addItem on an empty box makes entry 0 current
    // and emits this signal, and the handler would then reach for the range label and date fields,
    // which are created further down.
    connect(period_combo, &QComboBox::currentIndexChanged, this, [this] { on_period_preset_changed(true); });

    custom_range_label = new QLabel(QStringLiteral("von / bis"), this);
    custom_range_label->setObjectName(QStringLiteral("transactions_custom_range_label"));
    date_from_edit = make_date_edit(this, QStringLiteral("transactions_date_from"), formatting::default_from_qdate());
    date_to_edit = make_date_edit(this, QStringLiteral("transactions_date_to"), formatting::default_to_qdate());

    filter_button = make_button(this, QStringLiteral("transactions_filter_button"), QStringLiteral("Filtern"),
                                QStringLiteral("success"));
    connect(filter_button, &QPushButton::clicked, this, [this] {
        // Held until the lambda ends, so it spans the whole query, sort and column fitting.
        const work_feedback::WaitCursor busy;
        refresh();
    });
    reset_button = make_button(this, QStringLiteral("transactions_reset_button"), QStringLiteral("Filter zurücksetzen"),
                               QStringLiteral("secondary"));
    connect(reset_button, &QPushButton::clicked, this, [this] {
        const work_feedback::WaitCursor busy;
        reset_filters();
    });

    filter_row->addWidget(search_edit);
    filter_row->addWidget(category_filter);
    filter_row->addWidget(account_filter);
    filter_row->addWidget(period_label);
    filter_row->addWidget(period_combo);
    filter_row->addWidget(custom_range_label);
    filter_row->addWidget(date_from_edit);
    filter_row->addWidget(date_to_edit);
    filter_row->addWidget(filter_button);
    filter_row->addWidget(reset_button);
    // The search field takes the free width; the stretch only fills in when it cannot.
    layout->addLayout(filter_row);

    // Second row: actions.
    auto* action_row = new ButtonFlowLayout(nullptr, 10);
    assign_button = make_button(this, QStringLiteral("transactions_assign_button"), QStringLiteral("Kategorie setzen"),
                                QStringLiteral("success"));
    connect(assign_button, &QPushButton::clicked, this, &TransactionsTab::assign_category_to_selection);
    split_button = make_button(this, QStringLiteral("transactions_split_button"), QStringLiteral("Buchung aufteilen"),
                               QStringLiteral("secondary"));
    connect(split_button, &QPushButton::clicked, this, &TransactionsTab::split_selected_transaction);
    assign_filtered_button =
        make_button(this, QStringLiteral("transactions_assign_filtered_button"),
                    QStringLiteral("Kategorie für gefilterte Buchungen setzen"), QStringLiteral("secondary"));
    connect(assign_filtered_button, &QPushButton::clicked, this, &TransactionsTab::assign_category_to_filtered);
    transfers_button = make_button(this, QStringLiteral("transactions_transfers_button"),
                                   QStringLiteral("Umbuchungen erkennen…"), QStringLiteral("secondary"));
    transfers_button->setAccessibleName(QStringLiteral("Umbuchungen erkennen"));
    connect(transfers_button, &QPushButton::clicked, this, &TransactionsTab::detect_transfers);
    columns_button = make_button(this, QStringLiteral("transactions_columns_button"), QStringLiteral("Spalten"),
                                 QStringLiteral("secondary"));
    columns_button->setToolTip(
        QStringLiteral("Spalten ein-/ausblenden oder die Reihenfolge per Drag-and-drop im Tabellenkopf ändern."));
    connect(columns_button, &QPushButton::clicked, this, &TransactionsTab::show_columns_button_menu);

    action_row->addWidget(assign_button);
    action_row->addWidget(split_button);
    action_row->addWidget(assign_filtered_button);
    action_row->addWidget(transfers_button);
    action_row->addWidget(columns_button);
    // Side by side the two "?" look alike; each tooltip says which help it opens.
    for (const QString& topic : {QStringLiteral("transactions_basic"), QStringLiteral("split_booking")}) {
        QToolButton* help = create_help_button(this, topic);
        help->setToolTip(QStringLiteral("Hilfe: ") + help_content::help_title(topic));
        action_row->addWidget(help);
    }
    layout->addLayout(action_row);

    // The table.
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("transactions_table"));
    // setModel does not take ownership; the table as parent is what frees the model.
    model = new TransactionsModel(table);
    table->setModel(model);
    // Many cells of a column share their text: each is measured once when the columns are fitted.
    table->setItemDelegate(new widgets::FittingDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    // Room for the rows above on a 1280 x 720 screen.
    table->setMinimumHeight(300);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &TransactionsTab::show_row_context_menu);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { open_booking(index.row()); });
    widgets::configure_table_view(table);
    table->setTextElideMode(Qt::ElideRight);
    // Newest first: by booking day, the list order (value day, then id) among equal days.
    table->horizontalHeader()->setSortIndicator(cols::column_index(QStringLiteral("booking_date")),
                                                Qt::DescendingOrder);
    // Switching sorting on sorts at once by the header's indicator, so the indicator has to be set
    // before this line. The model is still empty here, and its sort() returns early for an empty
    // list.
    table->setSortingEnabled(true);
    QHeaderView* header = table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &TransactionsTab::show_header_context_menu);
    // Dragging a section changes its visual position only. Logical indexes, which the model and
    // cols::COLUMNS use, stay the same, so code here has to convert whenever it deals with the
    // order on screen.
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionMoved, this, &TransactionsTab::on_column_order_changed);
    connect(header, &QHeaderView::sectionResized, this, &TransactionsTab::on_column_resized);
    table->installEventFilter(this);
    layout->addWidget(table, 1);

    summary_label = new QLabel(this);
    summary_label->setObjectName(QStringLiteral("transactions_summary_label"));
    layout->addWidget(summary_label);

    // False because nothing can be listed before the next line decides it: this call only shows or
    // hides the custom date fields. With true, a tab built with fill_now false would query anyway.
    on_period_preset_changed(false);
    if (fill_now) refresh();
    // refresh() ends with the same three steps, so these matter for a tab that was not filled.
    // Either way the stored layout is in place before the tab is first shown.
    apply_saved_column_order();
    apply_saved_column_visibility();
    apply_saved_column_widths();
    scroll_to_left_later();
}

// ---- filters and table -----------------------------------------------------

void TransactionsTab::refresh() {
    // Both boxes reload before their current ids are read for the filter below, so the query uses
    // the choice they hold after reloading, not one that the reload may have replaced.
    category_filter->reload_items();
    account_filter->reload_items();
    const auto [date_from, date_to] = _period_bounds();
    // The reset ends the selection; the same bookings are selected again by id, wherever they are now.
    const widgets::RowId id_of_row = [this](int row) -> std::optional<qint64> { return model->transaction_id(row); };
    // id_of_row asks the model as it stands at the moment of the call. The same function therefore
    // reads the old rows here and the new rows in restore_selection, but this call must come
    // before the model is reset.
    const widgets::SelectionById selection = widgets::remember_selection(table, id_of_row);
    // A failing query leaves the old content.
    model->show_listing({.search_text = text::trim(search_edit->text()),
                         .category_id = category_filter->current_category_id(),
                         .date_from = date_from,
                         .date_to = date_to,
                         .account_id = account_filter->current_account_id()});
    // show_listing puts the rows back into list order, so the sort the header still indicates has
    // to be applied again. The model sorts stably, which leaves rows with equal keys in list
    // order.
    const QHeaderView* header = table->horizontalHeader();
    table->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Done after the sort, when the rows have their final numbers for this refresh.
    widgets::restore_selection(table, selection, id_of_row);
    {
        // The block ends the guard as soon as the fitting is done. Without it, on_column_resized
        // would store every fitted width as if the user had chosen it.
        LayoutChange change(*this);
        widgets::fit_columns_to_contents(table);
        limit_fitted_widths();
    }
    apply_saved_column_order();
    apply_saved_column_visibility();
    // The fitting above replaced the widths the user set; they come back on top of it.
    apply_saved_column_widths();
    update_summary();
    scroll_to_left_later();
}

// Caps columns after fitting: with an average character width of 7 pixels and a limit of 40, a
// column fitted to 350 shrinks to 280 and one of 200 stays. A limit of 0 means no cap. It has to
// run before apply_saved_column_widths(), or it would cut back a column the user made wider, and
// inside a LayoutChange, since it resizes sections.
void TransactionsTab::limit_fitted_widths() {
    QHeaderView* header = table->horizontalHeader();
    const int char_width = table->fontMetrics().averageCharWidth();
    for (int column = 0; column < cols::column_count(); ++column) {
        const int chars = cols::fitted_width_limit(column);
        if (chars == 0) continue;
        // Each limit is wider than the column's header label.
        const int limit = char_width * chars;
        if (header->sectionSize(column) > limit) header->resizeSection(column, limit);
    }
}

// Reads the count and the sum from the model and keeps nothing itself, so it has to be called
// after the model's rows change, as refresh() and update_bookings() do.
void TransactionsTab::update_summary() {
    const int count = model->rowCount();
    const QString bookings = count == 1 ? QStringLiteral("Buchung") : QStringLiteral("Buchungen");
    QString text = QStringLiteral("%1 %2 \u00B7 Summe %3")
                       .arg(formatting::format_number(count), bookings, formatting::format_euro(model->total_amount()));
    if (const int foreign = model->foreign_count(); foreign > 0) {
        text += QStringLiteral(" (ohne %1 in anderer Währung)")
                    .arg(formatting::count_text(foreign, QStringLiteral("Buchung"), QStringLiteral("Buchungen")));
    }
    summary_label->setText(text);
}

// Installed on the table alone, so Delete in the search field still edits text. The keypad flag is
// masked out because the keypad's Delete key carries it; with Shift, Ctrl or Alt the key passes
// through untouched. Returning true keeps the table from handling the key a second time.
bool TransactionsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            delete_selected_transactions();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransactionsTab::reset_filters() {
    search_edit->clear();
    category_filter->setCurrentIndex(0);
    account_filter->setCurrentIndex(0);
    {
        // One refresh at the end; the period's own change would refresh once more before it.
        const QSignalBlocker quiet(period_combo);
        period_combo->setCurrentIndex(0);
    }
    date_from_edit->setDate(formatting::default_from_qdate());
    date_to_edit->setDate(formatting::default_to_qdate());
    // The blocked signal would have hidden the custom date fields, so that is done by hand. False
    // leaves the query to the single refresh() that follows.
    on_period_preset_changed(false);
    refresh();
}

// Returns the key stored with the chosen entry, not its label. A box without a current entry has
// no data and counts as "all", so callers always get a usable mode.
QString TransactionsTab::current_period_mode() const {
    const QVariant data = period_combo->currentData();
    if (!data.isValid() || data.isNull()) return QStringLiteral("all");
    return data.toString();
}

// Choosing "custom" lists at once with the dates the two fields hold. Changing those dates
// afterwards does not query by itself; that waits for the filter button, Enter in the search field
// or another refresh. refresh() needs the table, so nothing is queried while it is null.
void TransactionsTab::on_period_preset_changed(bool trigger_refresh) {
    const bool custom = current_period_mode() == QLatin1String("custom");
    custom_range_label->setVisible(custom);
    date_from_edit->setVisible(custom);
    date_to_edit->setVisible(custom);
    if (trigger_refresh && table) refresh();
}

// Today's date is passed in at each call instead of being remembered, so a period that depends on
// it follows the calendar in a tab that stays open for days.
std::pair<std::optional<QString>, std::optional<QString>> TransactionsTab::_period_bounds() const {
    return reports_view::period_bounds(current_period_mode(), appclock::today(), date_from_edit->date(),
                                       date_to_edit->date());
}

std::optional<QString> TransactionsTab::current_date_from() const { return _period_bounds().first; }
std::optional<QString> TransactionsTab::current_date_to() const { return _period_bounds().second; }

// Works on selection ranges instead of single cells, which keeps it cheap for a long selection.
// Ranges may overlap or cover the same row twice: 4 to 6 and 2 to 4 give 4, 5, 6, 2, 3, 4 and come
// out as 2, 3, 4, 5, 6. Callers rely on the ascending order; show_row_context_menu() does a binary
// search in it.
std::vector<int> TransactionsTab::selected_rows() const {
    std::vector<int> rows;
    const QItemSelection selection = table->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Ids come in the order shown and without duplicates, since each row is taken once. Unlike row
// numbers they stay right when an edit, a sort or a refresh moves the rows.
std::vector<qint64> TransactionsTab::selected_transaction_ids() const {
    std::vector<qint64> ids;
    for (const int row : selected_rows()) ids.push_back(model->transaction_id(row));
    return ids;
}

// Takes the whole list, including rows scrolled out of view; just rows hidden in the table are
// left out. transaction_id() needs no row data, so even a long listing is collected without
// reading bookings.
std::vector<qint64> TransactionsTab::visible_transaction_ids() const {
    std::vector<qint64> ids;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!table->isRowHidden(row)) ids.push_back(model->transaction_id(row));
    }
    return ids;
}

// A zero timer runs once control is back in the event loop, after layout work already under way
// has settled the scroll range. With this as context object the call is dropped if the tab is
// destroyed first.
void TransactionsTab::scroll_to_left_later() {
    QTimer::singleShot(0, this, [this] { table->horizontalScrollBar()->setValue(0); });
}

// ---- setting categories, splitting, deleting ---------------------------------

void TransactionsTab::assign_category_to_selection() {
    // Fixed before the dialog opens: the category goes to exactly the bookings selected at the
    // click.
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.empty()) {
        prompts::information(this, QStringLiteral("Keine Auswahl"),
                             QStringLiteral("Bitte zuerst mindestens eine Buchung markieren."));
        return;
    }
    std::optional<qint64> category_id;
    // The dialog lists the categories from the database.
    if (!guarded_slots::run(this, QStringLiteral("Kategorie setzen"), [&] {
            AssignCategoryDialog dialog(this);
            // Preselects only when all the bookings agree on one category, so a mixed selection
            // does not suggest one of its categories by chance.
            if (const auto current = shared_category(ids)) dialog.preselect_category(*current);
            if (prompts::exec_dialog(dialog) == QDialog::Accepted) category_id = dialog.selected_category_id();
        }))
        return;
    // Still empty when the dialog was cancelled, which is not an error and gets no message. The
    // write happens outside the run above because apply_category_to_transaction_ids() brings its
    // own.
    if (!category_id) return;
    apply_category_to_transaction_ids(ids, *category_id);
}

// Only words the question in assign_category_to_filtered(); the query does not depend on it. The
// search text is trimmed as in refresh(), so blanks alone count as no filter in both places.
bool TransactionsTab::filter_active() const {
    return !text::trim(search_edit->text()).isEmpty() || category_filter->current_category_id() ||
           account_filter->current_account_id() || current_period_mode() != QLatin1String("all");
}

void TransactionsTab::assign_category_to_filtered() {
    // The filter controls as they are now, not as at the last "Filtern": the
    // list the question counts is the list the user sees.
    refresh();
    // Collected once, before the question. The number the user confirms and the bookings that are
    // written come from this same list.
    const std::vector<qint64> ids = visible_transaction_ids();
    if (ids.empty()) {
        prompts::information(this, QStringLiteral("Keine Buchungen"),
                             QStringLiteral("Im aktuellen Filter sind keine Buchungen vorhanden."));
        return;
    }
    const QString text =
        filter_active()
            ? QStringLiteral("Soll für %1 gemeinsam eine Kategorie gesetzt werden?")
                  .arg(formatting::count_text(qint64(ids.size()), QStringLiteral("gefilterte Buchung"),
                                              QStringLiteral("gefilterte Buchungen")))
            : QStringLiteral("Soll für %1, kein Filter aktiv, gemeinsam eine Kategorie gesetzt werden?")
                  .arg(ids.size() == 1 ? QStringLiteral("die einzige Buchung")
                                       : QStringLiteral("alle ") + formatting::count_text(qint64(ids.size()),
                                                                                          QStringLiteral("Buchung"),
                                                                                          QStringLiteral("Buchungen")));
    // No is the default button, so a stray Enter does not recategorise a whole listing.
    const auto answer =
        prompts::question(this, QStringLiteral("Kategorie für gefilterte Buchungen setzen?"), text, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    std::optional<qint64> category_id;
    if (!guarded_slots::run(this, QStringLiteral("Kategorie für gefilterte Buchungen setzen"), [&] {
            AssignCategoryDialog dialog(this);
            if (const auto current = shared_category(ids)) dialog.preselect_category(*current);
            if (prompts::exec_dialog(dialog) == QDialog::Accepted) category_id = dialog.selected_category_id();
        }))
        return;
    if (!category_id) return;
    apply_category_to_transaction_ids(ids, *category_id);
}

// The common end of the ways to set a category: selection, filtered list, context menu and details
// dialog. When the write fails, the return skips after_edit(), so the list and the reports stay as
// they were.
void TransactionsTab::apply_category_to_transaction_ids(const std::vector<qint64>& transaction_ids,
                                                        qint64 category_id) {
    if (!guarded_slots::run(this, QStringLiteral("Kategorie setzen"), [&] {
            transaction_edit_service::apply_category_to_transaction_ids(transaction_ids, category_id);
        }))
        return;
    after_edit(transaction_ids);
}

void TransactionsTab::show_row_context_menu(const QPoint& position) {
    // The position is in viewport coordinates, as rowAt expects. A click below the last row gives
    // -1; the selection is then left alone and the menu applies to it.
    const int row = table->rowAt(position.y());
    if (row >= 0) {
        const std::vector<int> rows = selected_rows();
        // A right click inside the selection keeps it, so the menu can act on many rows. On a row
        // outside it, the selection becomes that row alone, so the menu does not act on bookings
        // away from the click.
        if (!std::binary_search(rows.begin(), rows.end(), row)) {
            const QModelIndex first = model->index(row, 0);
            table->selectionModel()->select(QItemSelection(first, model->index(row, model->columnCount() - 1)),
                                            QItemSelectionModel::ClearAndSelect);
            // Moves the keyboard position to the clicked row as well. NoUpdate is needed because
            // the row has just been selected and a selecting flag would alter that.
            table->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
    }
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.empty()) return;

    // Lives on the stack, and its submenu and actions belong to it: exec() below blocks until the
    // user has chosen, then all of them go together, along with their connections.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("transactions_row_menu"));
    QMenu* category_menu = menu.addMenu(QStringLiteral("Kategorie setzen"));
    category_menu->setObjectName(QStringLiteral("transactions_row_menu_categories"));
    std::vector<reporting::CategoryRow> categories;
    if (!guarded_slots::run(this, QStringLiteral("Kategorie setzen"),
                            [&] { categories = reporting::list_categories_for_combo(); }))
        return;
    for (const reporting::CategoryRow& category : categories) {
        QAction* action = category_menu->addAction(category.name.value_or(category.path));
        action->setData(QVariant::fromValue<qlonglong>(category.id));
        const qint64 category_id = category.id;
        // Each action holds its own copy of the ids, so it acts on the bookings selected when the
        // menu opened.
        connect(action, &QAction::triggered, this,
                [this, ids, category_id] { apply_category_to_transaction_ids(ids, category_id); });
    }
    menu.addSeparator();
    QAction* dialog_action = menu.addAction(QStringLiteral("Kategorie über Auswahlfenster setzen"));
    dialog_action->setObjectName(QStringLiteral("row_menu_assign_dialog"));
    connect(dialog_action, &QAction::triggered, this, &TransactionsTab::assign_category_to_selection);
    QAction* split_action = menu.addAction(QStringLiteral("Buchung aufteilen"));
    split_action->setObjectName(QStringLiteral("row_menu_split"));
    connect(split_action, &QAction::triggered, this, &TransactionsTab::split_selected_transaction);
    QAction* delete_action = menu.addAction(formatting::number_form(qint64(selected_transaction_ids().size()),
                                                                    QStringLiteral("Ausgewählte Buchung löschen"),
                                                                    QStringLiteral("Ausgewählte Buchungen löschen")));
    delete_action->setObjectName(QStringLiteral("row_menu_delete"));
    // Shown as a hint only: the table itself handles the key.
    delete_action->setShortcut(QKeySequence(Qt::Key_Delete));
    delete_action->setShortcutVisibleInContextMenu(true);
    delete_action->setShortcutContext(Qt::WidgetShortcut);
    connect(delete_action, &QAction::triggered, this, &TransactionsTab::delete_selected_transactions);
    menu.addSeparator();
    // Looked up for a single booking only. One ordinary booking enables marking and disables
    // dissolving, one transfer leg the reverse, and three bookings disable both. If the lookup
    // fails, leg stays false and the rest of the menu still opens.
    bool leg = false;
    if (ids.size() == 1) {
        guarded_slots::run(this, QStringLiteral("Umbuchung lesen"),
                           [&] { leg = transfer_candidates::is_leg(ids.front()); });
    }
    QAction* mark_transfer_action = menu.addAction(QStringLiteral("Als Umbuchung markieren…"));
    mark_transfer_action->setObjectName(QStringLiteral("row_menu_mark_transfer"));
    mark_transfer_action->setEnabled(ids.size() == 1 && !leg);
    connect(mark_transfer_action, &QAction::triggered, this, &TransactionsTab::mark_selected_as_transfer);
    QAction* dissolve_transfer_action = menu.addAction(QStringLiteral("Umbuchung auflösen"));
    dissolve_transfer_action->setObjectName(QStringLiteral("row_menu_dissolve_transfer"));
    dissolve_transfer_action->setEnabled(leg);
    connect(dissolve_transfer_action, &QAction::triggered, this, &TransactionsTab::dissolve_selected_transfer);
    menu.exec(table->viewport()->mapToGlobal(position));
}

// Serves both the Delete key and the menu entry. An empty selection returns without a message,
// since the key can be pressed at any time.
void TransactionsTab::delete_selected_transactions() {
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.empty()) return;
    const qint64 count = qint64(ids.size());
    const QString action =
        formatting::number_form(count, QStringLiteral("Buchung löschen"), QStringLiteral("Buchungen löschen"));
    const auto answer =
        prompts::question(this, action + QLatin1Char('?'),
                          QStringLiteral("%1 %2 dauerhaft gelöscht werden?")
                              .arg(formatting::number_form(count, QStringLiteral("Soll"), QStringLiteral("Sollen")),
                                   formatting::count_text(count, QStringLiteral("ausgewählte Buchung"),
                                                          QStringLiteral("ausgewählte Buchungen"))),
                          QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    int dissolved = 0;
    // The count of dissolved transfers comes back from the deletion itself. It is reported after
    // the list has been updated, so the deleted rows are already gone behind the message.
    if (!guarded_slots::run(this, action, [&] { dissolved = transaction_edit_service::delete_transactions(ids); }))
        return;
    after_edit(ids);
    transfer_actions::tell_dissolved(this, dissolved);
}

void TransactionsTab::split_selected_transaction() {
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.size() != 1) {
        prompts::information(this, QStringLiteral("Buchung wählen"),
                             QStringLiteral("Bitte genau eine Buchung auswählen, die aufgeteilt werden soll."));
        return;
    }
    // The lambda returns true only after the splits are written. A booking that is not found, a
    // declined question and a cancelled dialog all return false, so none of them triggers an
    // update.
    const bool split = guarded_slots::run(this, QStringLiteral("Buchung aufteilen"), [&] {
        // Read afresh, among the bookings of the account now chosen in the filter.
        const std::vector<reporting::TransactionRow> candidates =
            read_bookings(ids, account_filter->current_account_id());
        // The iterator points into candidates and is used until the end of the lambda, so
        // candidates must neither change nor go out of scope before the splits are written.
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const reporting::TransactionRow& row) { return row.id == ids.front(); });
        if (found == candidates.end()) {
            prompts::warning(this, QStringLiteral("Buchung nicht gefunden"),
                             QStringLiteral("Die ausgewählte Buchung konnte nicht geladen werden."));
            return false;
        }
        // A split booking cannot be a transfer leg: the split ends its pair, once the user agrees.
        const bool paired = transfer_candidates::is_leg(found->id);
        // Agreeing changes nothing yet. If the user then cancels the split dialog, the lambda
        // returns before replace_transaction_splits() and the transfer stays as it is.
        if (paired && prompts::question(this, QStringLiteral("Umbuchung auflösen?"),
                                        QStringLiteral("Die Buchung gehört zu einer Umbuchung. Zum Aufteilen wird "
                                                       "die Umbuchung aufgelöst. Fortfahren?"),
                                        QMessageBox::No) != QMessageBox::Yes)
            return false;
        SplitTransactionDialog dialog(*found, this);
        if (prompts::exec_dialog(dialog) != QDialog::Accepted) return false;
        transaction_edit_service::replace_transaction_splits(found->id, dialog.get_rows());
        if (paired) transfer_actions::tell_dissolved(this, 1);
        return true;
    });
    if (!split) return;
    after_edit(ids);
}

// ---- transfers between own accounts --------------------------------------

void TransactionsTab::detect_transfers() {
    // The evaluations leave confirmed legs out: they are computed anew.
    if (transfer_actions::review_transfers(this) && refresh_reports_callback_) refresh_reports_callback_();
}

void TransactionsTab::mark_selected_as_transfer() {
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.size() != 1) {
        prompts::information(this, QStringLiteral("Buchung wählen"),
                             QStringLiteral("Bitte genau eine Buchung auswählen, die als Umbuchung markiert werden "
                                            "soll."));
        return;
    }
    QString booking_text;
    // The row only supplies a description for the dialog; a booking that is no longer listed
    // leaves the text empty and can still be marked. The pointer is used up before the dialog
    // opens, as it is valid only until the model reads rows again. The date shown is the booking
    // date, else the value date, else empty.
    if (const reporting::TransactionRow* row = model->find(ids.front())) {
        booking_text =
            QStringLiteral("Buchung: %1, %2, %3")
                .arg(formatting::format_date_display(row->booking_date.value_or(row->value_date.value_or(QString()))),
                     row->account_name, formatting::format_euro(row->amount));
    }
    if (transfer_actions::mark_booking(this, ids.front(), booking_text)) after_edit(ids);
}

// Needs no message for a wrong selection: the menu entry that leads here is enabled just for a
// single booking that is a transfer leg.
void TransactionsTab::dissolve_selected_transfer() {
    const std::vector<qint64> ids = selected_transaction_ids();
    if (ids.size() != 1) return;
    if (transfer_actions::dissolve_booking(this, ids.front())) after_edit(ids);
}

// Reads by id past the model's cache, so the result reflects the current state. No account, or
// account 0, means no restriction. The result may be shorter than the list of ids, so callers must
// match rows by id and not by position.
std::vector<reporting::TransactionRow> TransactionsTab::read_bookings(const std::vector<qint64>& transaction_ids,
                                                                      std::optional<qint64> account_id) const {
    std::vector<reporting::TransactionRow> read = reporting::list_transactions_by_ids(transaction_ids);
    if (!account_id || *account_id == 0) return read;
    std::vector<reporting::TransactionRow> result;
    result.reserve(read.size());
    for (reporting::TransactionRow& row : read) {
        if (row.account_id == account_id) result.push_back(std::move(row));
    }
    return result;
}

// Gives a category only if every booking has it: 5 and 5 give 5, while 5 and 7 give none. A split
// booking, one without a category, one that is not listed and an empty list also give none. The
// first mismatch ends the loop, which spares further reads. Each row is used only until the next
// find(), because a later read may empty the model's cache.
std::optional<qint64> TransactionsTab::shared_category(const std::vector<qint64>& transaction_ids) const {
    std::optional<qint64> shared;
    for (const qint64 id : transaction_ids) {
        const reporting::TransactionRow* row = model->find(id);
        if (!row || row->split_count > 0 || !row->category_id) return std::nullopt;
        if (shared && *shared != *row->category_id) return std::nullopt;
        shared = row->category_id;
    }
    return shared;
}

// Brings the list up to date without a new listing, so order, selection and scroll position
// survive. Take ids 3, 4 and 5, where 4 was deleted and 5 no longer matches the filter: found
// becomes {3}, gone {4, 5}, and fresh is cut down to booking 3. Row 3 is then replaced in place
// and the other two are removed.
void TransactionsTab::update_bookings(const std::vector<qint64>& transaction_ids) {
    std::vector<reporting::TransactionRow> fresh = read_bookings(transaction_ids);
    // A booking the edit took out of the listed filter leaves the list as a deleted one does.
    QSet<qint64> found;
    if (const auto& listing = model->listing()) {
        for (const qint64 id : reporting::ids_listed_by(*listing, transaction_ids)) found.insert(id);
    } else {
        for (const reporting::TransactionRow& row : fresh) found.insert(row.id);
    }
    std::vector<qint64> gone;
    for (const qint64 id : transaction_ids) {
        if (!found.contains(id)) gone.push_back(id);
    }
    // Rows about to be removed are not updated first; that would only cause needless change
    // signals and repaints.
    std::erase_if(fresh, [&](const reporting::TransactionRow& row) { return !found.contains(row.id); });
    // Rows that go above the view would pull the rest up: the first booking in view stays where it is.
    QScrollBar* bar = table->verticalScrollBar();
    // Must be noted before the model changes, as an id and a pixel offset. The offset is negative
    // when the top row is partly scrolled out. An empty table gives row -1, and no position is
    // restored.
    const int top_row = table->rowAt(0);
    const qint64 top_id = top_row >= 0 ? model->transaction_id(top_row) : 0;
    const int top_offset = top_row >= 0 ? table->rowViewportPosition(top_row) : 0;
    model->update_rows(std::move(fresh));
    model->remove_ids(gone);
    // If the top booking itself was removed there is nothing to hold on to, and the scroll bar
    // stays as the view leaves it.
    if (top_row >= 0 && std::find(gone.begin(), gone.end(), top_id) == gone.end()) {
        // Updates keep rows in place and removals only shift later rows up, by at most one row per
        // removed id. With the booking formerly at row 40 and three ids gone, only rows 37 to 40
        // need checking, however long the list is.
        for (int row = std::max(0, top_row - int(gone.size())); row <= top_row && row < model->rowCount(); ++row) {
            if (model->transaction_id(row) != top_id) continue;
            // Shifts the bar by the distance the booking moved on screen: from offset -10 to -70
            // lowers the value by 60. This holds only while the vertical bar counts in pixels.
            bar->setValue(bar->value() + table->rowViewportPosition(row) - top_offset);
            break;
        }
    }
    update_summary();
}

// To be called only after a write has succeeded, with the ids it touched, deleted ones included.
// The list is corrected first, so it is already up to date if the reports take a while.
void TransactionsTab::after_edit(const std::vector<qint64>& transaction_ids) {
    update_bookings(transaction_ids);
    if (refresh_reports_callback_) refresh_reports_callback_();
}

// ---- one booking -------------------------------------------------------------

void TransactionsTab::open_booking(int row) {
    if (row < 0 || row >= model->rowCount()) return;
    const qint64 id = model->transaction_id(row);
    // Empty unless the dialog is accepted with a changed category. Closing it any other way, or
    // without a change, ends at the check below the lambda and writes nothing.
    std::optional<qint64> category_id;
    const bool shown = guarded_slots::run(this, QStringLiteral("Buchung öffnen"), [&] {
        // Read afresh: the row may show what an edit elsewhere has changed since.
        const std::vector<reporting::TransactionRow> read = read_bookings({id});
        if (read.empty()) {
            prompts::warning(this, QStringLiteral("Buchung nicht gefunden"),
                             QStringLiteral("Die ausgewählte Buchung konnte nicht geladen werden."));
            return false;
        }
        const reporting::TransactionRow& booking = read.front();
        BookingDetailsDialog dialog(booking, this);
        // The signal arrives while the details dialog is still open, so the rule dialog opens on
        // top of it. The lambda keeps its own copy of the booking.
        connect(&dialog, &BookingDetailsDialog::rule_requested, this,
                [this, booking] { create_rule_from_booking(booking); });
        if (prompts::exec_dialog(dialog) != QDialog::Accepted) return false;
        category_id = dialog.changed_category_id();
        return true;
    });
    if (!shown || !category_id) return;
    apply_category_to_transaction_ids({id}, *category_id);
}

// Proposes a rule that matches the booking's party name. Without a name the pattern starts empty
// and is left for the user to fill in. Nothing is stored before the dialog is accepted, and what
// is stored is the dialog's data, not the proposal.
void TransactionsTab::create_rule_from_booking(const reporting::TransactionRow& booking) {
    import_service::Rule rule;
    rule.field_name = QStringLiteral("party_name");
    rule.operator_ = QStringLiteral("contains");
    rule.pattern = booking.party_name.value_or(QString());
    // No target taken from the booking: imported bookings mostly sit in the catch-all
    // category, and a new rule asks for its category.
    rule.category_id = 0;
    bool created = false;
    guarded_slots::run(this, QStringLiteral("Regel anlegen"), [&] {
        AddRuleDialog dialog(this, rule);
        if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
        rule_service::create_rule(dialog.get_data());
        created = true;
    });
    // Called outside the guarded part and only once the rule is stored, so a cancelled dialog or a
    // failed write announces no change.
    if (created && rules_changed_callback_) rules_changed_callback_();
}

// ---- column layout ---------------------------------------------------------

void TransactionsTab::show_columns_button_menu() {
    // The menu has the tab as parent, yet is deleted here as soon as it closes; otherwise every
    // opening would leave another menu behind until the tab is destroyed.
    std::unique_ptr<QMenu> menu(build_column_menu());
    menu->exec(columns_button->mapToGlobal(QPoint(0, columns_button->height())));
}

void TransactionsTab::show_header_context_menu(const QPoint& position) {
    std::unique_ptr<QMenu> menu(build_column_menu());
    menu->exec(table->horizontalHeader()->viewport()->mapToGlobal(position));
}

// The caller owns the result and has to delete it. It is built anew for each opening, so the check
// marks show the columns as they are at that moment.
QMenu* TransactionsTab::build_column_menu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("transactions_columns_menu"));
    for (int column = 0; column < cols::column_count(); ++column) {
        QAction* action = menu->addAction(cols::COLUMNS[size_t(column)].header);
        action->setObjectName(QStringLiteral("column_action_") + cols::COLUMNS[size_t(column)].key);
        action->setCheckable(true);
        action->setChecked(!table->isColumnHidden(column));
        // Connected after setChecked(): checking an action emits toggled, and an earlier
        // connection would write the visibility setting for each visible column just by opening
        // the menu.
        connect(action, &QAction::toggled, this, [this, column](bool checked) { set_column_visible(column, checked); });
    }
    menu->addSeparator();
    QAction* standard_action = menu->addAction(QStringLiteral("Standardansicht"));
    standard_action->setObjectName(QStringLiteral("column_action_standard_view"));
    standard_action->setToolTip(
        QStringLiteral("Betrag und Kategorie direkt nach den Datumsspalten, IBAN und BIC ausgeblendet"));
    connect(standard_action, &QAction::triggered, this, &TransactionsTab::apply_standard_view);
    QAction* reset_action = menu->addAction(QStringLiteral("Spaltenreihenfolge zurücksetzen"));
    reset_action->setObjectName(QStringLiteral("column_action_reset_order"));
    connect(reset_action, &QAction::triggered, this, &TransactionsTab::reset_column_order);
    return menu;
}

void TransactionsTab::set_column_visible(int column_index, bool visible) {
    if (column_index < 0 || column_index >= cols::column_count()) return;
    {
        LayoutChange change(*this);
        table->setColumnHidden(column_index, !visible);
    }
    // Reads the hidden state back from the table, so it must follow setColumnHidden.
    save_column_visibility();
}

void TransactionsTab::on_column_order_changed(int logical_index, int, int) {
    save_column_order();
    // Deferred until the header has finished the move and section positions are final. The logical
    // index still names the same column afterwards, which a visual one would not.
    QTimer::singleShot(0, this, [this, logical_index] { ensure_column_visible(logical_index); });
}

void TransactionsTab::on_column_resized(int logical_index, int, int) {
    // Fitting, applying stored widths and hiding also resize sections; only
    // the user's own resizes are stored, so those never replace the user's widths.
    if (layout_change_depth_ > 0) return;
    save_column_width(logical_index);
    QTimer::singleShot(0, this, [this, logical_index] { ensure_column_visible(logical_index); });
}

void TransactionsTab::ensure_column_visible(int logical_index) {
    QHeaderView* header = table->horizontalHeader();
    QScrollBar* bar = table->horizontalScrollBar();
    const int x = header->sectionViewportPosition(logical_index);
    // x is relative to the viewport and negative when the column starts left of it. With x at -100
    // and the bar at 300 the bar goes to 160, which puts the column 40 pixels inside the left
    // edge. The max stops at 0 for the first column. This side wins for a column wider than the
    // view, so its start stays visible.
    if (x < 20) {
        bar->setValue(std::max(0, bar->value() + x - 40));
        return;
    }
    const int viewport_width = std::max(1, table->viewport()->width());
    // How far the column's right edge lies beyond the viewport. With x at 900, a width of 150 and
    // a viewport of 1000 it is 50, and the bar moves by 90, leaving 40 pixels of room. The
    // threshold of -20 also scrolls for an edge that is visible but within 20 pixels of the
    // border.
    const int overflow = x + header->sectionSize(logical_index) - viewport_width;
    if (overflow > -20) bar->setValue(bar->value() + overflow + 40);
}

// Pairs each column with its visual position and sorts by it: keys a, b, c at positions 2, 0, 1
// give b, c, a. Hidden columns keep a position and are included, so they return to their place
// when shown again.
QStringList TransactionsTab::column_order_keys() const {
    std::vector<std::pair<int, QString>> by_visual;
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < cols::column_count(); ++column)
        by_visual.emplace_back(header->visualIndex(column), cols::COLUMNS[size_t(column)].key);
    std::sort(by_visual.begin(), by_visual.end());
    QStringList keys;
    for (const auto& [visual, key] : by_visual) keys << key;
    return keys;
}

void TransactionsTab::save_column_order() {
    guarded_slots::run(this, COLUMN_LAYOUT_ACTION, [&] { cols::save_column_order(column_order_keys()); });
}

// Settles positions from left to right; moving a section to the left only shifts those between, so
// the ones already placed stay put. From A B C D, the keys C, A give C A B D: C moves to 0, and A
// is then already at 1. Columns that are not named end up behind the named ones in their previous
// order.
void TransactionsTab::move_sections_to(const QStringList& keys) {
    QHeaderView* header = table->horizontalHeader();
    {
        // Programmatic moves are neither stored nor scrolled to.
        const QSignalBlocker blocker(header);
        for (int position = 0; position < keys.size(); ++position) {
            const int logical = cols::column_index(keys.at(position));
            if (logical < 0) continue;
            const int visual = header->visualIndex(logical);
            if (visual != position) header->moveSection(visual, position);
        }
    }
    // The view missed the blocked sectionMoved signals: repaint it.
    table->viewport()->update();
}

void TransactionsTab::apply_saved_column_order() {
    // Before the user arranged anything, the table opens in the standard view.
    if (database::get_setting(cols::COLUMN_ORDER_SETTING_KEY).isNull()) {
        // Not saved: the setting stays unset until the user arranges the columns, so the standard
        // order is applied again at each refresh.
        move_sections_to(cols::STANDARD_VIEW_ORDER);
        return;
    }
    const QStringList order = cols::load_column_order();
    if (order.isEmpty()) return;
    move_sections_to(order);
}

// Restores the order only; hidden columns and widths are untouched. The explicit save is needed
// because move_sections_to() blocks the signal that would normally store a move.
void TransactionsTab::reset_column_order() {
    move_sections_to(cols::column_keys());
    save_column_order();
}

void TransactionsTab::apply_standard_view() {
    move_sections_to(cols::STANDARD_VIEW_ORDER);
    save_column_order();
    {
        LayoutChange change(*this);
        for (int column = 0; column < cols::column_count(); ++column)
            table->setColumnHidden(column, cols::STANDARD_VIEW_HIDDEN.contains(cols::COLUMNS[size_t(column)].key));
    }
    save_column_visibility();
    // The user's stored widths also cover columns that have just become visible, so they are
    // applied once the visibility is settled.
    apply_saved_column_widths();
}

// Stores a width for every column, fitted ones included, unlike save_column_width(). A hidden
// column is written as 0, which apply_saved_column_widths() skips.
void TransactionsTab::save_column_widths() {
    std::vector<int> widths;
    for (int column = 0; column < cols::column_count(); ++column)
        widths.push_back(table->isColumnHidden(column) ? 0 : table->horizontalHeader()->sectionSize(column));
    guarded_slots::run(this, COLUMN_LAYOUT_ACTION, [&] { cols::save_column_widths(widths); });
}

void TransactionsTab::save_column_width(int logical_index) {
    if (logical_index < 0 || logical_index >= cols::column_count()) return;
    // The other columns keep what the user gave them; their fitted widths are not the user's.
    guarded_slots::run(this, COLUMN_LAYOUT_ACTION, [&] {
        cols::save_column_width(logical_index, table->horizontalHeader()->sectionSize(logical_index));
    });
}

// Widths are looked up by column key, so they do not depend on the order on screen. A column
// without an entry keeps its present width. The guard keeps these resizes from being stored again
// as the user's.
void TransactionsTab::apply_saved_column_widths() {
    const std::map<QString, int> widths = cols::load_column_widths();
    if (widths.empty()) return;
    LayoutChange change(*this);
    for (int column = 0; column < cols::column_count(); ++column) {
        const auto it = widths.find(cols::COLUMNS[size_t(column)].key);
        // 0 (a hidden column) and nonsense below it keep the fitted width.
        if (it == widths.end() || it->second <= 0) continue;
        table->horizontalHeader()->resizeSection(column, it->second);
    }
}

void TransactionsTab::save_column_visibility() {
    QStringList hidden;
    for (int column = 0; column < cols::column_count(); ++column) {
        if (table->isColumnHidden(column)) hidden << cols::COLUMNS[size_t(column)].key;
    }
    guarded_slots::run(this, COLUMN_LAYOUT_ACTION, [&] { cols::save_hidden_columns(hidden); });
}

void TransactionsTab::apply_saved_column_visibility() {
    // An unset setting differs from an empty list: unset hides the columns of the standard view,
    // while a stored empty list means the user shows all of them. The loop below sets every column
    // either way, so columns hidden before but not listed reappear.
    const QStringList stored = database::get_setting(cols::COLUMN_SETTING_KEY).isNull() ? cols::STANDARD_VIEW_HIDDEN
                                                                                        : cols::load_hidden_columns();
    const QSet<QString> hidden(stored.begin(), stored.end());
    LayoutChange change(*this);
    for (int column = 0; column < cols::column_count(); ++column)
        table->setColumnHidden(column, hidden.contains(cols::COLUMNS[size_t(column)].key));
}
