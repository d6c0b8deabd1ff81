/*
 * Lets the user tick categories in a list and hands the ticked names back as strings. The
 * constructor fills the list from the given names and decides which of them start checked. From
 * then on the items' check states are the only record of the choice: both bulk buttons write them
 * through set_all, and selected_names reads them. OK runs through _validate, which accepts the
 * dialog only if at least one name is ticked, so a caller reads selected_names after acceptance
 * and gets a non-empty list.
 */
#include "app/ui/dialogs/category_selection_dialog.h"

#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CategorySelectionDialog::CategorySelectionDialog(const QStringList& category_names,
                                                 const std::optional<QStringList>& checked_names, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("category_selection_dialog"));
    setWindowTitle(QStringLiteral("Kategorien für Diagramm auswählen"));
    resize(420, 500);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("Wählen Sie die Kategorien aus, die im Diagramm berücksichtigt werden sollen."), this);
    label->setWordWrap(true);
    layout->addWidget(label);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("category_selection_list"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Absent and empty both mean everything. With names A and B, a checked list holding B ticks
    // only B, while an empty one ticks both. A checked list that matches no name leaves all boxes
    // clear, and OK then refuses until one is ticked.
    const bool check_all = !checked_names || checked_names->isEmpty();
    // At level 1 an income and an expense category may share a name; the
    // selection is by name, so the name is one entry.
    QStringList names;
    for (const QString& name : category_names) {
        if (!names.contains(name)) names << name;
    }
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        // Replaces the default flags, so an entry can be ticked but neither selected nor edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // check_all is tested first, so checked_names is not dereferenced when it is absent.
        item->setCheckState(check_all || checked_names->contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list, 1);

    auto* row = new QHBoxLayout();
    select_all_button =
        widgets::style_button(new QPushButton(QStringLiteral("Alle aus&wählen"), this), QStringLiteral("secondary"));
    select_all_button->setObjectName(QStringLiteral("category_selection_all_button"));
    select_none_button =
        widgets::style_button(new QPushButton(QStringLiteral("Alle a&bwählen"), this), QStringLiteral("secondary"));
    select_none_button->setObjectName(QStringLiteral("category_selection_none_button"));
    row->addWidget(select_all_button);
    row->addWidget(select_none_button);
    row->addStretch(1);
    layout->addLayout(row);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("category_selection_buttons"));
    widgets::localize_dialog_buttons(button_box);
    layout->addWidget(button_box);

    connect(select_all_button, &QPushButton::clicked, this, &CategorySelectionDialog::select_all);
    connect(select_none_button, &QPushButton::clicked, this, &CategorySelectionDialog::select_none);
    // Goes to _validate instead of accept, because OK must not close the dialog on an empty
    // choice.
    connect(button_box, &QDialogButtonBox::accepted, this, &CategorySelectionDialog::_validate);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CategorySelectionDialog::set_all(bool checked) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CategorySelectionDialog::select_all() { set_all(true); }

void CategorySelectionDialog::select_none() { set_all(false); }

QStringList CategorySelectionDialog::selected_names() const {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) names << list->item(i)->text();
    }
    return names;
}

void CategorySelectionDialog::_validate() {
    if (selected_names().isEmpty()) {
        prompts::warning(this, QStringLiteral("Keine Kategorie ausgewählt"),
                         QStringLiteral("Bitte mindestens eine Kategorie auswählen."));
        return;
    }
    accept();
}
