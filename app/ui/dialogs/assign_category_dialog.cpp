/*
 * Asks the user for one category through a combo box whose entries carry the category id as item
 * data. The constructor fills the box once from the reporting list; a caller may then preselect an
 * id, run the dialog and read the choice back. OK is routed through on_accept, which keeps the
 * dialog open while the box yields no id, and Cancel rejects directly.
 */
#include "app/ui/dialogs/assign_category_dialog.h"

#include "app/reporting/category_tree.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

AssignCategoryDialog::AssignCategoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("assign_category_dialog"));
    setWindowTitle(QStringLiteral("Kategorie zuweisen"));
    resize(520, 170);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    category_combo = new QComboBox(this);
    category_combo->setObjectName(QStringLiteral("assign_category_combo"));
    for (const reporting::CategoryRow& category : reporting::list_categories_for_combo()) {
        // A category without a name is shown by its path. The id is stored as qlonglong, the type
        // preselect_category searches with, so that findData can match it.
        category_combo->addItem(category.name.value_or(category.path), QVariant::fromValue<qlonglong>(category.id));
    }
    form->addRow(QStringLiteral("Kategorie"), category_combo);
    layout->addLayout(form);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("assign_category_buttons"));
    widgets::localize_dialog_buttons(button_box);
    connect(button_box, &QDialogButtonBox::accepted, this, &AssignCategoryDialog::on_accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

std::optional<qint64> AssignCategoryDialog::selected_category_id() const {
    const QVariant data = category_combo->currentData();
    // An empty box has no current entry and returns an invalid QVariant. Without this check
    // toLongLong() would turn it into the id 0, which looks like a real choice.
    if (!data.isValid() || data.isNull()) return std::nullopt;
    return data.toLongLong();
}

void AssignCategoryDialog::preselect_category(qint64 category_id) {
    const int index = category_combo->findData(QVariant::fromValue<qlonglong>(category_id));
    // findData returns -1 for an id that is not offered; handing that to setCurrentIndex would
    // clear the present choice.
    if (index >= 0) category_combo->setCurrentIndex(index);
}

void AssignCategoryDialog::on_accept() {
    // With no active category there is nothing to assign; accepting would
    // hand the caller no id.
    if (!selected_category_id()) {
        prompts::warning(this, NO_ACTIVE_CATEGORY_TITLE, NO_ACTIVE_CATEGORY_TEXT);
        return;
    }
    accept();
}
