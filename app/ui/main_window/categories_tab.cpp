/*
 * Shows the category tree as a flat, filterable table and runs the changes to it. refresh() reads
 * the categories, drops those the filter does not match and refills the table while keeping the
 * selection. Each action except adding starts from selected_category(), which takes the ID from
 * the current row and loads the record afresh. The action then goes through its checks and prompts
 * and writes through guarded_slots::run. After a successful write changed() brings the display up
 * to date.
 */
#include "app/ui/main_window/categories_tab.h"

#include "app/category_service.h"
#include "app/formatting.h"
#include "app/reporting/category_tree.h"
#include "app/text.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/button_flow_layout.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NO_SELECTION_TITLE = QStringLiteral("Keine Auswahl");
const QString NO_SELECTION_TEXT = QStringLiteral("Bitte zuerst eine Kategorie wählen.");
const QString MISSING_NAME_TITLE = QStringLiteral("Fehlende Eingabe");
const QString MISSING_NAME_TEXT = QStringLiteral("Bitte einen Kategorienamen eingeben.");
// Shown both by the check before the merge and for the merge result, so the same refusal reads the
// same at either point.
const QString MERGE_BUDGETS_TITLE = QStringLiteral("Zusammenführen nicht möglich");
const QString MERGE_BUDGETS_TEXT = QStringLiteral(
    "Beide Kategorien haben ein Budget, eine Kategorie kann aber nur ein Budget haben.\n"
    "Bitte entfernen Sie zuerst im Reiter \u201EBudget\u201C eines der beiden Budgets und führen Sie die "
    "Kategorien danach zusammen.");

QPushButton* action_button(const QString& text, const QString& role, const QString& name, QWidget* parent) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(name);
    return button;
}

// Names only the counts above zero, so a category used by transactions and rules alone lists just
// these two. The sentence needs at least one such count to have anything to name.
QString usage_text(const category_service::CategoryUsage& u) {
    QStringList parts;
    using formatting::count_text;
    if (u.transaction_count > 0)
        parts << count_text(u.transaction_count, QStringLiteral("Buchung"), QStringLiteral("Buchungen"));
    if (u.rule_count > 0) parts << count_text(u.rule_count, QStringLiteral("Regel"), QStringLiteral("Regeln"));
    if (u.child_count > 0)
        parts << count_text(u.child_count, QStringLiteral("Unterkategorie"), QStringLiteral("Unterkategorien"));
    if (u.split_count > 0)
        parts << count_text(u.split_count, QStringLiteral("Teilbuchung"), QStringLiteral("Teilbuchungen"));
    if (u.budget_count > 0) parts << count_text(u.budget_count, QStringLiteral("Budget"), QStringLiteral("Budgets"));
    return QStringLiteral("Die Kategorie kann nicht gelöscht werden, weil sie noch verwendet wird in: ") +
           parts.join(QStringLiteral(", ")) +
           QStringLiteral(".\nBitte ändern oder entfernen Sie zuerst diese Zuordnungen.");
}

// A refusal of the database itself (a constraint, a trigger) is shown under the title.
guarded_slots::Action write_action(const QString& name, const QString& failure_title) {
    return guarded_slots::Action(name, failure_title).with_database_text();
}

void show_usage(QWidget* parent, const category_service::CategoryUsage& usage) {
    prompts::information(parent, QStringLiteral("Kategorie wird noch verwendet"), usage_text(usage));
}

// Joins what the table shows of a category, apart from the ID, into one folded string for the
// filter. The labels are part of it, so typing "nein" also keeps the inactive categories. The
// separator keeps a search word from matching across two neighbouring fields, such as the end of
// one level name and the start of the next.
QString search_text(const reporting::CategoryRow& c) {
    const QStringList parts = {
        c.level1_name, c.level2_name.value_or(QString()), c.level3_name.value_or(QString()),
        c.path,        formatting::label_kind(c.kind),    c.active ? QStringLiteral("ja") : QStringLiteral("nein")};
    return text::case_fold(parts.join(QStringLiteral(" | ")));
}

}  // namespace

CategoriesTab::CategoriesTab(std::function<void()> refresh_all_callback, QWidget* parent, bool fill_now)
    : QWidget(parent), refresh_all_(std::move(refresh_all_callback)) {
    setObjectName(QStringLiteral("categories_tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    hint_label = new QLabel(
        QStringLiteral("Kategorien können jetzt als Hierarchie mit bis zu drei Ebenen aufgebaut werden. Beispiele: "
                       "Freizeit > Bergsport > Bergausrüstung oder Auto > Betrieb > Tanken."),
        this);
    hint_label->setObjectName(QStringLiteral("categories_hint_label"));
    hint_label->setWordWrap(true);
    layout->addWidget(hint_label);

    auto* buttons = new ButtonFlowLayout();
    add_button = action_button(QStringLiteral("Kategorie anlegen"), QStringLiteral("success"),
                               QStringLiteral("add_category_button"), this);
    edit_button = action_button(QStringLiteral("Kategorie bearbeiten"), QStringLiteral("secondary"),
                                QStringLiteral("edit_category_button"), this);
    deactivate_button = action_button(QStringLiteral("Kategorie deaktivieren"), QStringLiteral("secondary"),
                                      QStringLiteral("deactivate_category_button"), this);
    merge_button = action_button(QStringLiteral("Kategorien zusammenführen"), QStringLiteral("secondary"),
                                 QStringLiteral("merge_category_button"), this);
    delete_button = action_button(QStringLiteral("Kategorie löschen"), QStringLiteral("danger"),
                                  QStringLiteral("delete_category_button"), this);
    help_button = create_help_button(this, QStringLiteral("categories_basic"));
    for (QWidget* w : std::initializer_list<QWidget*>{add_button, edit_button, deactivate_button, merge_button,
                                                      delete_button, help_button})
        buttons->addWidget(w);
    layout->addLayout(buttons);

    filter_edit = new QLineEdit(this);
    filter_edit->setObjectName(QStringLiteral("categories_filter_edit"));
    filter_edit->setPlaceholderText(QStringLiteral("Kategorien filtern …"));
    layout->addWidget(filter_edit);

    table = widgets::create_listing_table(
        this, QStringLiteral("categories_table"),
        {QStringLiteral("ID"), QStringLiteral("Ebene 1"), QStringLiteral("Ebene 2"), QStringLiteral("Ebene 3"),
         QStringLiteral("Pfad"), QStringLiteral("Typ"), QStringLiteral("Aktiv")});
    layout->addWidget(table, 1);

    connect(add_button, &QPushButton::clicked, this, [this] { add_category(); });
    connect(edit_button, &QPushButton::clicked, this, [this] { edit_category(); });
    connect(deactivate_button, &QPushButton::clicked, this, [this] { deactivate_category(); });
    connect(merge_button, &QPushButton::clicked, this, [this] { merge_category(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_category(); });
    widgets::delete_key_presses(table, delete_button);
    connect(filter_edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    // edit_category() works on the table's current row, so the clicked cell is made current first.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        table->setCurrentCell(row, column);
        edit_category();
    });
    connect(table, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { show_context_menu(position); });

    if (fill_now) refresh();
}

// Called after a successful write. The callback replaces the tab's own refresh, so it has to
// refill this tab as well; without a callback only this table is brought up to date.
void CategoriesTab::changed() {
    if (refresh_all_)
        refresh_all_();
    else
        refresh();
}

void CategoriesTab::refresh() {
    std::vector<reporting::CategoryRow> categories = reporting::list_categories_flat(true);
    // Folded like the text from search_text(), otherwise "auto" would miss "Auto". A filter of
    // nothing but spaces is trimmed to empty and keeps all rows.
    const QString filter = text::case_fold(text::trim(filter_edit->text()));
    if (!filter.isEmpty()) {
        std::erase_if(categories, [&](const reporting::CategoryRow& c) { return !search_text(c).contains(filter); });
    }

    // The same records stay selected, wherever the refill puts them.
    const widgets::SelectionById selection = widgets::remember_selection(table);
    // The selection has to be read before this point, while the old rows are still there. Sorting
    // is off during the fill, since a row that moved after one of its cells was set would leave
    // the next cells to another category.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(categories.size()));
    for (int row = 0; row < int(categories.size()); ++row) {
        const reporting::CategoryRow& c = categories[size_t(row)];
        const QString level2 = c.level2_name.value_or(QString());
        const QString level3 = c.level3_name.value_or(QString());
        const QString kind = formatting::label_kind(c.kind);
        table->setItem(row, 0, widgets::make_table_item(c.id, c.id));
        table->setItem(row, 1, widgets::make_table_item(c.level1_name, text::case_fold(c.level1_name)));
        table->setItem(row, 2, widgets::make_table_item(level2, text::case_fold(level2)));
        table->setItem(row, 3, widgets::make_table_item(level3, text::case_fold(level3)));
        table->setItem(row, 4, widgets::make_table_item(c.path, text::case_fold(c.path)));
        table->setItem(row, 5, widgets::make_table_item(kind, text::case_fold(kind)));
        table->setItem(
            row, 6,
            widgets::make_table_item(c.active ? QStringLiteral("ja") : QStringLiteral("nein"), c.active ? 1 : 0));
    }
    table->resizeColumnsToContents();
    table->setSortingEnabled(true);
    // Comes after sorting is back on, because switching it on reorders the rows; the selection
    // goes by ID and finds them in their final place.
    widgets::restore_selection(table, selection);
}

// Goes by the current row, not by the selected rows, so code that picks a category for an action
// has to set the current cell. The ID in column 0 links row and record whatever the sort order.
// The record and its number of children are loaded afresh, and nullopt covers a table without a
// current row, an unreadable ID and a category that no longer exists.
std::optional<CategoryEditRecord> CategoriesTab::selected_category() const {
    const int row = table->currentRow();
    if (row < 0) return std::nullopt;
    const QTableWidgetItem* id_item = table->item(row, 0);
    if (!id_item) return std::nullopt;
    bool ok = false;
    const qint64 id = id_item->text().toLongLong(&ok);
    if (!ok) return std::nullopt;
    const auto category = reporting::get_category_by_id(id);
    if (!category) return std::nullopt;
    return CategoryEditRecord{*category, category_service::count_children(id)};
}

void CategoriesTab::add_category() {
    AddCategoryDialog dialog(this);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const AddCategoryDialog::Data data = dialog.get_data();
    if (data.name.isEmpty()) {
        prompts::warning(this, MISSING_NAME_TITLE, MISSING_NAME_TEXT);
        return;
    }
    if (!guarded_slots::run(
            this,
            write_action(QStringLiteral("Kategorie anlegen"), QStringLiteral("Kategorie konnte nicht angelegt werden")),
            [&] { category_service::create_category(data.name, data.kind, data.parent_id); }))
        return;
    changed();
}

// Each check on the dialog's data ends the action before the write. The record was copied before
// the dialog opened, so the ID written to stays that of the chosen category even if the table's
// current row changes.
void CategoriesTab::edit_category() {
    const auto current = selected_category();
    if (!current) {
        prompts::information(this, NO_SELECTION_TITLE, NO_SELECTION_TEXT);
        return;
    }
    AddCategoryDialog dialog(this, current);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const AddCategoryDialog::Data data = dialog.get_data();
    if (data.name.isEmpty()) {
        prompts::warning(this, MISSING_NAME_TITLE, MISSING_NAME_TEXT);
        return;
    }
    const reporting::CategoryRow& c = current->category;
    // For the protected category a changed name or kind is refused, and so is any parent, which
    // keeps it at the top level. The active flag is not part of the condition and passes through
    // to the update.
    if (category_service::is_protected_name(c.local_name) &&
        (data.name != c.local_name || data.kind != c.kind || data.parent_id.has_value())) {
        prompts::warning(this, QStringLiteral("Kategorie kann nicht geändert werden"),
                         QStringLiteral("Die Standardkategorie „Ungeklärt“ darf nicht umbenannt, verschoben oder in "
                                        "ihrem Typ geändert werden."));
        return;
    }
    // The level follows from the chosen parent and is handed to the update too. Three levels are
    // allowed, so a child of a level 3 category, such as one below Freizeit > Bergsport >
    // Bergausrüstung, would get level 4 and is refused.
    const int level = category_service::level_for_parent(data.parent_id);
    if (level > 3) {
        prompts::warning(this, QStringLiteral("Ebene nicht erlaubt"),
                         QStringLiteral("Unterkategorien sind maximal bis Ebene 3 erlaubt."));
        return;
    }
    const guarded_slots::Action action = write_action(QStringLiteral("Kategorie bearbeiten"),
                                                      QStringLiteral("Kategorie konnte nicht gespeichert werden"));
    if (!guarded_slots::run(this, action, [&] {
            category_service::update_category(c.id, data.name, data.kind, data.active, data.parent_id, level);
        }))
        return;
    changed();
}

// Runs without a question, unlike merging and deleting; editing the category can set its active
// flag again.
void CategoriesTab::deactivate_category() {
    const auto current = selected_category();
    if (!current) {
        prompts::information(this, NO_SELECTION_TITLE, NO_SELECTION_TEXT);
        return;
    }
    if (!guarded_slots::run(this, QStringLiteral("Kategorie deaktivieren"),
                            [&] { category_service::deactivate_category(current->category.id); }))
        return;
    changed();
}

// Checks the source before asking for a target, so the user does not pick one in vain. source and
// target are copies of the records, which keeps their IDs and paths usable in the messages after
// the source itself has been deleted.
void CategoriesTab::merge_category() {
    const auto source = selected_category();
    if (!source) {
        prompts::information(this, NO_SELECTION_TITLE, QStringLiteral("Bitte zuerst eine Quellkategorie wählen."));
        return;
    }
    if (category_service::is_protected_name(source->category.local_name)) {
        prompts::warning(this, QStringLiteral("Kategorie kann nicht zusammengeführt werden"),
                         QStringLiteral("Die Standardkategorie „Ungeklärt“ kann nicht als Quellkategorie verwendet "
                                        "werden."));
        return;
    }
    // Only a category without children can be a source: the merge deletes it, and its children
    // would lose their parent.
    if (source->child_count > 0) {
        prompts::information(this, QStringLiteral("Zusammenführen derzeit nur für Endkategorien"),
                             QStringLiteral("Kategorien mit Unterkategorien können derzeit nicht zusammengeführt "
                                            "werden. Bitte führen Sie zuerst die Unterkategorien zusammen oder "
                                            "verschieben Sie sie manuell."));
        return;
    }
    AssignCategoryDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Zielkategorie für Zusammenführung wählen"));
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const std::optional<qint64> target_id = dialog.selected_category_id();
    // An accepted dialog may still come without a choice; the action then ends silently.
    if (!target_id) return;
    // The source is deleted at the end of a merge, so a category merged into itself would be lost
    // together with its role as target.
    if (*target_id == source->category.id) {
        prompts::information(this, QStringLiteral("Keine Änderung"),
                             QStringLiteral("Quell- und Zielkategorie sind identisch."));
        return;
    }
    // Gives the path for the question and catches a target that was removed after the dialog
    // listed it.
    const auto target = reporting::get_category_by_id(*target_id);
    if (!target) {
        prompts::warning(this, QStringLiteral("Zielkategorie nicht gefunden"),
                         QStringLiteral("Die ausgewählte Zielkategorie konnte nicht geladen werden."));
        return;
    }
    // A category has at most one budget, so two budgets cannot be joined silently.
    if (category_service::both_have_budgets(source->category.id, target->id)) {
        prompts::information(this, MERGE_BUDGETS_TITLE, MERGE_BUDGETS_TEXT);
        return;
    }
    const QString question = QStringList{QStringLiteral("Sollen alle Buchungen und Regeln von"),
                                         QString(),
                                         source->category.path,
                                         QString(),
                                         QStringLiteral("in die Zielkategorie"),
                                         QString(),
                                         target->path,
                                         QString(),
                                         QStringLiteral("überführt und die Quellkategorie danach gelöscht werden?")}
                                 .join(QLatin1Char('\n'));
    if (prompts::question(this, QStringLiteral("Kategorien zusammenführen?"), question, QMessageBox::No) !=
        QMessageBox::Yes)
        return;

    // Lives outside the lambda because run() only tells whether the call went through; the outcome
    // of the merge itself is carried out by reference.
    category_service::MergeResult result;
    if (!guarded_slots::run(this, QStringLiteral("Kategorien zusammenführen"),
                            [&] { result = category_service::merge_category(source->category.id, target->id); }))
        return;
    // A call that went through can still have refused the merge. The status covers conditions
    // already tested above, such as two budgets, because the data can change while the dialogs are
    // open. Only Merged leaves the switch towards the refresh and the success message.
    switch (result.status) {
    case category_service::MergeStatus::Merged:
        break;
    case category_service::MergeStatus::BothHaveBudgets:
        prompts::information(this, MERGE_BUDGETS_TITLE, MERGE_BUDGETS_TEXT);
        return;
    case category_service::MergeStatus::TargetNotFound:
        prompts::warning(this, QStringLiteral("Zielkategorie nicht gefunden"),
                         QStringLiteral("Die ausgewählte Zielkategorie konnte nicht geladen werden."));
        return;
    default:
        // The source changed since it was chosen (gone, renamed, got children): show the current tree.
        refresh();
        return;
    }
    changed();
    prompts::information(
        this, QStringLiteral("Kategorien zusammengeführt"),
        QStringLiteral("Die Quellkategorie wurde in '") + target->path + QStringLiteral("' überführt."));
}

// Refuses in order: no selection, the protected category, a category still in use. Only then comes
// the question, so the user is not asked to confirm a deletion that is already known to be turned
// down.
void CategoriesTab::delete_category() {
    const auto current = selected_category();
    if (!current) {
        prompts::information(this, NO_SELECTION_TITLE, NO_SELECTION_TEXT);
        return;
    }
    const reporting::CategoryRow& c = current->category;
    if (category_service::is_protected_name(c.local_name)) {
        prompts::warning(this, QStringLiteral("Kategorie kann nicht gelöscht werden"),
                         QStringLiteral("Die Standardkategorie „Ungeklärt“ darf nicht gelöscht werden."));
        return;
    }
    const category_service::CategoryUsage usage = category_service::category_usage(c.id);
    if (usage.in_use()) {
        show_usage(this, usage);
        return;
    }
    if (prompts::question(
            this, QStringLiteral("Kategorie löschen?"),
            QStringLiteral("Soll die Kategorie '") + c.path + QStringLiteral("' wirklich gelöscht werden?"),
            QMessageBox::No) != QMessageBox::Yes)
        return;
    const guarded_slots::Action action =
        write_action(QStringLiteral("Kategorie löschen"), QStringLiteral("Kategorie konnte nicht gelöscht werden"));
    // The lambda returns whether the category was really deleted, so a refusal by the service ends
    // like a failed call and skips the refresh.
    const bool deleted = guarded_slots::run(this, action, [&] {
        if (category_service::delete_category(c.id)) return true;
        // The category was unused when it was checked above, so the usage is counted again to name
        // what has been added since.
        show_usage(this, category_service::category_usage(c.id));
        return false;
    });
    if (!deleted) return;
    changed();
}

// Right-clicking a row makes it the current one before the lookup, as the actions work on the
// current row. A click beside the rows leaves the current row alone, and the menu is for that
// category. Returns null without a usable category. The caller has to dispose of the menu, since
// its parent, the tab, would otherwise keep it until its own end.
QMenu* CategoriesTab::build_context_menu(const QPoint& position) {
    if (QTableWidgetItem* item = table->itemAt(position)) {
        table->selectRow(item->row());
        table->setCurrentCell(item->row(), item->column());
    }
    if (!selected_category()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("categories_context_menu"));
    auto add = [&](const QString& text, const QString& name, void (CategoriesTab::*action)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        // action is captured by value because the parameters of add are gone when the menu item is
        // chosen. The connection is direct, so the handler, with a dialog it may open, runs while
        // exec() is still waiting.
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    add(QStringLiteral("Kategorie bearbeiten"), QStringLiteral("edit_category_action"), &CategoriesTab::edit_category);
    add(QStringLiteral("Kategorie deaktivieren"), QStringLiteral("deactivate_category_action"),
        &CategoriesTab::deactivate_category);
    add(QStringLiteral("Kategorien zusammenführen"), QStringLiteral("merge_category_action"),
        &CategoriesTab::merge_category);
    menu->addSeparator();
    add(QStringLiteral("Kategorie löschen"), QStringLiteral("delete_category_action"), &CategoriesTab::delete_category);
    return menu;
}

void CategoriesTab::show_context_menu(const QPoint& position) {
    QMenu* menu = build_context_menu(position);
    if (!menu) return;
    menu->exec(table->viewport()->mapToGlobal(position));
    // Deleted only after exec() has returned, because the chosen action's handler runs inside it.
    // Without this line a menu would stay behind as a child of the tab for each right click.
    menu->deleteLater();
}
