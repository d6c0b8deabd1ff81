/*
 * Collects name, parent, kind and active flag of one category and keeps the dependent fields
 * consistent while the user chooses. The constructor fills the parent combo and parent_choices_
 * from the same rows, so a selected id can be turned back into its full row by chosen_parent. Each
 * change of parent runs _update_kind_mode, which derives kind, level and hint text from that row.
 * OK checks the name only, and get_data reads the widgets afterwards without storing anything.
 */
#include "app/ui/dialogs/add_category_dialog.h"

#include "app/formatting.h"
#include "app/text.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This entry is added without item data. The resulting invalid QVariant is how chosen_parent
// recognises a main category.
const QString NO_PARENT_TEXT = QStringLiteral("— Hauptkategorie (Ebene 1) —");

}  // namespace

AddCategoryDialog::AddCategoryDialog(QWidget* parent, const std::optional<CategoryEditRecord>& initial)
    : QDialog(parent), initial_(initial) {
    setObjectName(QStringLiteral("add_category_dialog"));
    setWindowTitle(is_edit_mode() ? QStringLiteral("Kategorie bearbeiten") : QStringLiteral("Kategorie anlegen"));
    resize(620, 340);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();

    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("category_name_edit"));
    name_edit->setPlaceholderText(QStringLiteral("z. B. Freizeit oder Bergausrüstung"));

    parent_combo = new QComboBox(this);
    parent_combo->setObjectName(QStringLiteral("category_parent_combo"));
    parent_combo->addItem(NO_PARENT_TEXT);
    parent_choices_ = reporting::list_parent_category_choices(
        is_edit_mode() ? std::optional<qint64>(initial_->category.id) : std::nullopt);
    // An inactive current parent is not among the choices; offer it anyway, so
    // that editing a name does not silently turn the category into a main category.
    if (is_edit_mode() && initial_->category.parent_id) {
        const qint64 parent_id = *initial_->category.parent_id;
        const bool offered = std::any_of(parent_choices_.begin(), parent_choices_.end(),
                                         [&](const reporting::CategoryRow& c) { return c.id == parent_id; });
        if (!offered) {
            const auto current = reporting::get_category_by_id(parent_id);
            // A child sits one level below its parent and level 3 is the deepest, so a parent may
            // be at level 2 at most: 2 gives a child on level 3, while 3 would give 4.
            if (current && current->level <= 2) parent_choices_.push_back(*current);
        }
    }
    // The text shows the level the edited category would get, not the parent's own: a parent on
    // level 1 is listed with "→ Ebene 2".
    for (const auto& choice : parent_choices_) {
        parent_combo->addItem(choice.path + QStringLiteral("  → Ebene ") + QString::number(choice.level + 1),
                              QVariant(choice.id));
    }

    kind_combo = new QComboBox(this);
    kind_combo->setObjectName(QStringLiteral("category_kind_combo"));
    for (const auto& [key, label] : formatting::KIND_LABELS) kind_combo->addItem(label, key);

    level_label = new QLabel(QStringLiteral("Ebene: 1"), this);
    level_label->setObjectName(QStringLiteral("category_level_label"));
    level_label->setWordWrap(true);

    form->addRow(QStringLiteral("Name"), name_edit);
    form->addRow(QStringLiteral("Überkategorie"), parent_combo);
    form->addRow(QStringLiteral("Typ"), kind_combo);
    form->addRow(QStringLiteral("Ziel-Ebene"), level_label);
    // In create mode active_check stays null, so code outside the edit branches has to test the
    // pointer before using it.
    if (is_edit_mode()) {
        active_check = new QCheckBox(this);
        active_check->setObjectName(QStringLiteral("category_active_check"));
        active_check->setChecked(true);
        form->addRow(QStringLiteral("Aktiv"), active_check);
    }
    layout->addLayout(form);

    info_label = new QLabel(this);
    info_label->setObjectName(QStringLiteral("category_info_label"));
    info_label->setWordWrap(true);
    layout->addWidget(info_label);
    layout->addStretch(1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("category_button_box"));
    widgets::localize_dialog_buttons(button_box);
    connect(button_box, &QDialogButtonBox::accepted, this, &AddCategoryDialog::validate_and_accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);

    if (is_edit_mode()) {
        const reporting::CategoryRow& c = initial_->category;
        name_edit->setText(c.local_name);
        const int kind_index = kind_combo->findData(c.kind);
        if (kind_index >= 0) kind_combo->setCurrentIndex(kind_index);
        active_check->setChecked(c.active != 0);
        if (c.parent_id) {
            const int parent_index = parent_combo->findData(QVariant(*c.parent_id));
            // Index 0 is the main-category entry and -1 means not found; in both cases the combo
            // stays on entry 0, where it already is.
            if (parent_index > 0) parent_combo->setCurrentIndex(parent_index);
        }
    }
    // Called once by hand, since the signal is connected only afterwards and the selection made
    // above therefore triggers nothing. This also sets the starting state for a new category.
    _update_kind_mode();
    connect(parent_combo, &QComboBox::currentIndexChanged, this, [this] { _update_kind_mode(); });
}

// Always false in create mode, where there is no record to read a child count from.
bool AddCategoryDialog::has_children() const { return is_edit_mode() && initial_->child_count > 0; }

// Maps the selected id back to its row to get at the parent's kind and level, which the combo does
// not hold. Empty means the category is on level 1.
std::optional<reporting::CategoryRow> AddCategoryDialog::chosen_parent() const {
    const QVariant data = parent_combo->currentData();
    if (!data.isValid()) return std::nullopt;
    const qint64 id = data.toLongLong();
    for (const auto& choice : parent_choices_) {
        if (choice.id == id) return choice;
    }
    return std::nullopt;
}

// With a parent, the kind is copied from it and locked, and the level is the parent's plus one.
// Without a parent, the level is 1 and the kind is free unless sub-categories exist. On a return
// to the main-category entry the kind last shown stays selected.
void AddCategoryDialog::_update_kind_mode() {
    const bool children = has_children();
    if (const auto parent = chosen_parent()) {
        const int kind_index = kind_combo->findData(parent->kind);
        if (kind_index >= 0) kind_combo->setCurrentIndex(kind_index);
        kind_combo->setEnabled(false);
        level_label->setText(QStringLiteral("Ebene: ") + QString::number(parent->level + 1));
        info_label->setText(QStringLiteral("Unterkategorien übernehmen automatisch den Typ der Überkategorie: ") +
                            formatting::label_kind(parent->kind) + QStringLiteral("."));
    } else {
        kind_combo->setEnabled(!children);
        level_label->setText(QStringLiteral("Ebene: 1"));
        info_label->setText(
            children ? QStringLiteral("Diese Kategorie hat bereits Unterkategorien. Überkategorie und Typ bleiben "
                                      "deshalb fixiert.")
                     : QStringLiteral("Sie können eine Hauptkategorie oder eine Unterkategorie bis maximal Ebene 3 "
                                      "anlegen."));
    }
    // Runs after both branches so that it has the last word: sub-categories lock the parent and
    // the kind whatever was set above.
    if (children) {
        parent_combo->setEnabled(false);
        kind_combo->setEnabled(false);
    }
}

void AddCategoryDialog::validate_and_accept() {
    if (text::trim(name_edit->text()).isEmpty()) {
        prompts::warning(this, QStringLiteral("Fehlende Eingabe"),
                         QStringLiteral("Bitte einen Kategorienamen eingeben."));
        return;
    }
    accept();
}

AddCategoryDialog::Data AddCategoryDialog::get_data() const {
    Data data;
    data.name = text::trim(name_edit->text());
    // currentData also works on a disabled combo, so a kind taken over from the parent is returned
    // like a chosen one.
    data.kind = kind_combo->currentData().toString();
    // A missing check box counts as active, which gives new categories the value 1.
    data.active = (active_check && !active_check->isChecked()) ? 0 : 1;
    if (const auto parent = chosen_parent()) data.parent_id = parent->id;
    return data;
}
