/*
 * Shows the budgets as a sortable table and passes each change on to budget_service. The
 * constructor builds the widgets and wires buttons, table signals and menu to the same three
 * actions, so adding, editing and deleting each have one path however they are started. refresh()
 * reads the list anew through _filtered_rows() and refills the table; the tab keeps no copy of the
 * rows. Editing and deleting work on what selected_budget_row() finds. Writes go through
 * guarded_slots::run, and refresh_all_ is called only after a successful one.
 */
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/button_flow_layout.h"

#include "app/budget_service.h"
#include "app/formatting.h"
#include "app/text.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NO_SELECTION_TITLE = QStringLiteral("Keine Auswahl");
const QString NO_SELECTION_TEXT = QStringLiteral("Bitte zuerst ein Budget auswählen.");

QPushButton* make_button(const QString& text, const QString& role, const QString& name, QWidget* parent) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(name);
    return button;
}

}  // namespace

BudgetsTab::BudgetsTab(std::function<void()> refresh_all, QWidget* parent, bool fill_now)
    : QWidget(parent), refresh_all_(std::move(refresh_all)) {
    setObjectName(QStringLiteral("budgets_tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    hint_label = new QLabel(
        QStringLiteral("Hier planen und pflegen Sie Ihre Budgets. Die Seite Auswertung zeigt danach nur noch den "
                       "aktuellen Stand, also Budget, Ist-Wert und Abweichung."),
        this);
    hint_label->setObjectName(QStringLiteral("budgets_hint_label"));
    hint_label->setWordWrap(true);
    layout->addWidget(hint_label);

    // Wraps on a narrow window instead of widening it beyond the screen.
    auto* row = new ButtonFlowLayout(nullptr, 10);
    row->addWidget(new QLabel(QStringLiteral("Suche"), this));
    search_edit = new QLineEdit(this);
    search_edit->setObjectName(QStringLiteral("budgets_search_edit"));
    search_edit->setPlaceholderText(QStringLiteral("Kategorie oder Notiz filtern"));
    search_edit->setMinimumWidth(260);
    row->addWidget(search_edit);
    active_only_check = new QCheckBox(QStringLiteral("nur aktive Budgets"), this);
    active_only_check->setObjectName(QStringLiteral("budgets_active_only_check"));
    row->addWidget(active_only_check);
    refresh_button = make_button(QStringLiteral("Liste aktualisieren"), QStringLiteral("secondary"),
                                 QStringLiteral("budgets_refresh_button"), this);
    row->addWidget(refresh_button);
    help_button = create_help_button(this, QStringLiteral("budgets_basic"));
    help_button->setObjectName(QStringLiteral("budgets_help_button"));
    row->addWidget(help_button);
    add_button = make_button(QStringLiteral("Budget anlegen"), QStringLiteral("success"),
                             QStringLiteral("budgets_add_button"), this);
    row->addWidget(add_button);
    edit_button = make_button(QStringLiteral("Budget bearbeiten"), QStringLiteral("secondary"),
                              QStringLiteral("budgets_edit_button"), this);
    row->addWidget(edit_button);
    delete_button = make_button(QStringLiteral("Budget löschen"), QStringLiteral("danger"),
                                QStringLiteral("budgets_delete_button"), this);
    row->addWidget(delete_button);
    // The row was created without a parent; adding it here makes the outer layout its owner.
    layout->addLayout(row);

    info_label = new QLabel(this);
    info_label->setObjectName(QStringLiteral("budgets_info_label"));
    info_label->setWordWrap(true);
    layout->addWidget(info_label);

    table = new QTableWidget(0, 6, this);
    table->setObjectName(QStringLiteral("budgets_table"));
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Kategorie"), QStringLiteral("Typ"),
                                      QStringLiteral("Budget"), QStringLiteral("Aktiv"), QStringLiteral("Notiz")});
    widgets::configure_table(table, true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setMinimumHeight(240);
    table->setSortingEnabled(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(table, 1);

    // Each change of the search text reads the budgets again and refills the table, so the filter
    // works on current data rather than on a kept list.
    connect(search_edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(active_only_check, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
    connect(add_button, &QPushButton::clicked, this, [this] { add_budget(); });
    connect(edit_button, &QPushButton::clicked, this, [this] { edit_budget(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_budget(); });
    widgets::delete_key_presses(table, delete_button);
    connect(table, &QTableWidget::customContextMenuRequested, this, &BudgetsTab::show_context_menu);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { edit_budget(); });

    // This comes last because refresh() reads the filter widgets and writes to the table and
    // info_label, which must exist by then.
    if (fill_now) refresh();
}

// Both filters must let a row through. The search text is trimmed and case-folded like the fields
// it is compared with, so " Auto " finds a category path containing "auto" or "AUTO". A missing
// note counts as empty text, and an empty search keeps every row that the checkbox allows.
std::vector<reporting::BudgetRow> BudgetsTab::_filtered_rows() const {
    std::vector<reporting::BudgetRow> rows = budget_service::list_budgets();
    const bool active_only = active_only_check->isChecked();
    const QString needle = text::case_fold(text::trim(search_edit->text()));
    std::vector<reporting::BudgetRow> kept;
    for (reporting::BudgetRow& row : rows) {
        if (active_only && row.active != 1) continue;
        if (!needle.isEmpty() && !text::case_fold(row.category_path).contains(needle) &&
            !text::case_fold(row.note.value_or(QString())).contains(needle)) {
            continue;
        }
        kept.push_back(std::move(row));
    }
    return kept;
}

void BudgetsTab::refresh() {
    const std::vector<reporting::BudgetRow> rows = _filtered_rows();
    // With sorting left on, the table could move a row as soon as its sort cell is set, and the
    // remaining cells of that budget would land in another row. It goes back on once the table is
    // full.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const reporting::BudgetRow& budget = rows[size_t(r)];
        // An empty period type counts as monthly; a value other than "monthly" is shown as yearly.
        const QString type = budget.period_type == QLatin1String("monthly") || budget.period_type.isEmpty()
                                 ? QStringLiteral("Monat")
                                 : QStringLiteral("Jahr");
        const QString note = budget.note.value_or(QString());
        table->setItem(r, 0, widgets::make_table_item(budget.id, budget.id));
        table->setItem(r, 1, widgets::make_table_item(budget.category_path, text::case_fold(budget.category_path)));
        table->setItem(r, 2, widgets::make_table_item(type, text::case_fold(type)));
        // The plain amount goes along with the formatted text because text order would put "10,00
        // €" before "9,00 €".
        table->setItem(r, 3, widgets::make_table_item(formatting::format_euro(budget.amount), budget.amount, true));
        const bool active = budget.active == 1;
        table->setItem(
            r, 4, widgets::make_table_item(active ? QStringLiteral("ja") : QStringLiteral("nein"), active ? 1 : 0));
        table->setItem(r, 5, widgets::make_table_item(note, text::case_fold(note)));
    }
    table->resizeColumnsToContents();
    table->setSortingEnabled(true);
    if (!rows.empty()) {
        info_label->setText(
            QStringLiteral("%1. Hier legen Sie die Planwerte fest; in der Auswertung sehen "
                           "Sie nur den aktuellen Stand im gewählten Zeitraum.")
                .arg(formatting::count_text(qint64(rows.size()), QStringLiteral("Budget"), QStringLiteral("Budgets"))));
    } else {
        info_label->setText(
            QStringLiteral("Noch keine Budgets vorhanden. Legen Sie hier Ihr erstes Monats- oder Jahresbudget an."));
    }
}

// Sorting detaches the table rows from the order of the list, so the budget is found by the ID in
// column 0 and not by its row number. The list is read again and unfiltered: the caller gets the
// stored values, and nullopt if the budget has gone since the last refill.
std::optional<reporting::BudgetRow> BudgetsTab::selected_budget_row() const {
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    // The selection holds one item per cell of the row; as only a single row can be selected, the
    // first item is enough.
    if (selected.isEmpty()) return std::nullopt;
    const QTableWidgetItem* id_item = table->item(selected.first()->row(), 0);
    if (!id_item) return std::nullopt;
    bool ok = false;
    const qint64 id = id_item->text().toLongLong(&ok);
    if (!ok) return std::nullopt;
    for (const reporting::BudgetRow& row : budget_service::list_budgets()) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

// The selection is settled before the budget is looked up, because the menu's actions later work
// on the selected row and not on the position.
std::unique_ptr<QMenu> BudgetsTab::context_menu_at(const QPoint& pos) {
    const QModelIndex index = table->indexAt(pos);
    // Below the last row the index is invalid and the selection stays as it is, so the menu then
    // belongs to the budget selected before.
    if (index.isValid() && !table->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        table->selectRow(index.row());
    }
    if (!selected_budget_row()) return nullptr;
    // The tab is the QObject parent, but the returned pointer owns the menu. Deleting it takes it
    // out of the tab's children, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("budgets_context_menu"));
    QAction* add = menu->addAction(QStringLiteral("Budget anlegen"));
    QAction* edit = menu->addAction(QStringLiteral("Budget bearbeiten"));
    QAction* remove = menu->addAction(QStringLiteral("Budget löschen"));
    // Queued, so that the action runs after the menu has closed.
    connect(
        add, &QAction::triggered, this, [this] { add_budget(); }, Qt::QueuedConnection);
    // The tab receives the queued call, so the call still arrives when the menu and its actions
    // have been destroyed by then.
    connect(
        edit, &QAction::triggered, this, [this] { edit_budget(); }, Qt::QueuedConnection);
    connect(
        remove, &QAction::triggered, this, [this] { delete_budget(); }, Qt::QueuedConnection);
    return menu;
}

// exec() blocks until the menu closes, and the menu is destroyed on return. The position is in
// viewport coordinates, so the viewport has to map it to the screen.
void BudgetsTab::show_context_menu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu = context_menu_at(pos);
    if (!menu) return;
    menu->exec(table->viewport()->mapToGlobal(pos));
}

void BudgetsTab::add_budget() {
    AddBudgetDialog dialog(this);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const AddBudgetDialog::Data data = dialog.get_data();
    if (!guarded_slots::run(this, QStringLiteral("Budget anlegen"), [&] {
            budget_service::upsert_budget(data.category_id, data.amount, data.period_type, data.active, data.note);
        }))
        return;
    // An empty callback is allowed; calling it unchecked would throw std::bad_function_call.
    if (refresh_all_) refresh_all_();
}

// The budget is copied out before the dialog opens, so its ID stays the target of the write
// whatever happens to the table meanwhile.
void BudgetsTab::edit_budget() {
    const std::optional<reporting::BudgetRow> budget = selected_budget_row();
    if (!budget) {
        prompts::information(this, NO_SELECTION_TITLE, NO_SELECTION_TEXT);
        return;
    }
    AddBudgetDialog dialog(this, budget);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const AddBudgetDialog::Data data = dialog.get_data();
    // The edited budget itself, also when another category was chosen.
    if (!guarded_slots::run(this, QStringLiteral("Budget bearbeiten"), [&] {
            budget_service::update_budget(budget->id, data.category_id, data.amount, data.period_type, data.active,
                                          data.note);
        }))
        return;
    if (refresh_all_) refresh_all_();
}

// Like edit_budget() this works on a copy of the selected row, so the ID that is deleted belongs
// to the category path named in the question.
void BudgetsTab::delete_budget() {
    const std::optional<reporting::BudgetRow> budget = selected_budget_row();
    if (!budget) {
        prompts::information(this, NO_SELECTION_TITLE, NO_SELECTION_TEXT);
        return;
    }
    const QMessageBox::StandardButton answer = prompts::question(
        this, QStringLiteral("Budget löschen"), QStringLiteral("Budget für „%1“ löschen?").arg(budget->category_path));
    if (answer != QMessageBox::Yes) return;
    if (!guarded_slots::run(this, QStringLiteral("Budget löschen"), [&] { budget_service::delete_budget(budget->id); }))
        return;
    if (refresh_all_) refresh_all_();
}
