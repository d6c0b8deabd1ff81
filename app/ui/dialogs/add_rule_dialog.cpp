/*
 * Builds the form for one categorisation rule and turns its widgets back into a rule. The
 * constructor creates the widgets with the defaults of a new rule, and fill() then overwrites them
 * from a stored or prefilled one. The check box for the second condition governs three places:
 * which widgets are enabled, whether the second pattern is required on OK, and whether get_data()
 * returns the second condition at all. The target category comes from target_category_id(), shared
 * by the check and by get_data(), so that both agree when an inactive category is kept. Nothing is
 * saved here; the rule is read with get_data().
 */
#include "app/ui/dialogs/add_rule_dialog.h"

#include "app/reporting/category_tree.h"
#include "app/rule_service.h"
#include "app/text.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Shows the label and keeps the key as item data, which is what select_data() searches for and
// get_data() returns. The table's order is the order in the box, and its first entry starts out
// selected.
QComboBox* keyed_combo(const std::vector<std::pair<QString, QString>>& table, const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [key, label] : table) combo->addItem(label, key);
    return combo;
}

// Selects the item whose data equals `value`; otherwise the box stays where it is.
void select_data(QComboBox* combo, const QVariant& value) {
    // A missing value leaves the default choice in place.
    if (!value.isValid() || value.isNull()) return;
    const int index = combo->findData(value);
    // findData() gives -1 for an unknown key; passing that on would empty the box.
    if (index >= 0) combo->setCurrentIndex(index);
}

// The dialog's three forms are one form to the eye: their fields start at the same x.
void align_label_columns(std::initializer_list<QFormLayout*> forms) {
    // Works in two passes, since the widest label is known only after all three forms have been
    // measured: hints of 150, 140 and 90 pixels give every label a minimum of 150.
    std::vector<QWidget*> labels;
    int width = 0;
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            // Rows added with an empty label text, like the one for the inactive category note,
            // have no label to measure.
            if (!item || !item->widget()) continue;
            // The dialog is not shown yet, so the style and font have to be applied first;
            // otherwise the size hint could belong to a different font.
            item->widget()->ensurePolished();
            width = std::max(width, item->widget()->sizeHint().width());
            labels.push_back(item->widget());
        }
    }
    for (QWidget* label : labels) label->setMinimumWidth(width);
}

}  // namespace

// Order matters towards the end: boxes are filled, then the category choice is cleared, then
// fill() applies the given rule, and only then is the state of the second condition's widgets
// derived.
AddRuleDialog::AddRuleDialog(QWidget* parent, const std::optional<import_service::Rule>& initial) : QDialog(parent) {
    setObjectName(QStringLiteral("add_rule_dialog"));
    // A stored rule is edited; a prefilled one without id (from a booking) is still new.
    setWindowTitle(initial && initial->id != 0 ? QStringLiteral("Regel bearbeiten") : QStringLiteral("Regel anlegen"));
    resize(820, 560);

    auto* layout = new QVBoxLayout(this);

    field_combo = keyed_combo(rule_service::RULE_FIELD_LABELS, QStringLiteral("rule_field_combo"), this);
    operator_combo = keyed_combo(rule_service::RULE_OPERATOR_LABELS, QStringLiteral("rule_operator_combo"), this);
    pattern_edit = new QLineEdit(this);
    pattern_edit->setObjectName(QStringLiteral("rule_pattern_edit"));
    pattern_edit->setPlaceholderText(QStringLiteral("z. B. ALDI; LIDL; NETTO"));
    auto* first_form = new QFormLayout();
    first_form->addRow(QStringLiteral("Bedingung 1: Feld"), field_combo);
    first_form->addRow(QStringLiteral("Bedingung 1: Operator"), operator_combo);
    first_form->addRow(QStringLiteral("Bedingung 1: Suchwert"), pattern_edit);
    layout->addLayout(first_form);

    second_condition_check = new QCheckBox(QStringLiteral("&Zweite Bedingung verwenden"), this);
    second_condition_check->setObjectName(QStringLiteral("rule_second_condition_check"));
    layout->addWidget(second_condition_check);

    link_combo = keyed_combo(rule_service::RULE_LINK_LABELS, QStringLiteral("rule_link_combo"), this);
    field_combo_2 = keyed_combo(rule_service::RULE_FIELD_LABELS, QStringLiteral("rule_field_combo_2"), this);
    operator_combo_2 = keyed_combo(rule_service::RULE_OPERATOR_LABELS, QStringLiteral("rule_operator_combo_2"), this);
    pattern_edit_2 = new QLineEdit(this);
    pattern_edit_2->setObjectName(QStringLiteral("rule_pattern_edit_2"));
    pattern_edit_2->setPlaceholderText(QStringLiteral("optional, z. B. Lastschrift oder Gutschrift"));
    auto* second_form = new QFormLayout();
    second_form->addRow(QStringLiteral("Verknüpfung"), link_combo);
    second_form->addRow(QStringLiteral("Bedingung 2: Feld"), field_combo_2);
    second_form->addRow(QStringLiteral("Bedingung 2: Operator"), operator_combo_2);
    second_form->addRow(QStringLiteral("Bedingung 2: Suchwert"), pattern_edit_2);
    layout->addLayout(second_form);

    category_combo = new QComboBox(this);
    category_combo->setObjectName(QStringLiteral("rule_category_combo"));
    for (const auto& category : reporting::list_categories_for_combo())
        category_combo->addItem(category.name.value_or(category.path), QVariant(category.id));
    priority_spin = new QSpinBox(this);
    priority_spin->setObjectName(QStringLiteral("rule_priority_spin"));
    // The range has to precede the value, because setValue() clamps to the current range, and a
    // fresh QSpinBox ends at 99, which would turn 100 into 99.
    priority_spin->setRange(rule_service::RULE_PRIORITY_MIN, rule_service::RULE_PRIORITY_MAX);
    priority_spin->setValue(100);
    active_check = new QCheckBox(this);
    active_check->setObjectName(QStringLiteral("rule_active_check"));
    active_check->setChecked(true);
    inactive_category_note = new QLabel(this);
    inactive_category_note->setObjectName(QStringLiteral("rule_inactive_category_note"));
    // Plain text, because the note includes a category path whose characters must not be taken for
    // markup.
    inactive_category_note->setTextFormat(Qt::PlainText);
    inactive_category_note->setWordWrap(true);
    inactive_category_note->setEnabled(false);
    inactive_category_note->setVisible(false);
    auto* target_form = new QFormLayout();
    target_form->addRow(QStringLiteral("Zielkategorie"), category_combo);
    target_form->addRow(QString(), inactive_category_note);
    target_form->addRow(QStringLiteral("Priorität"), priority_spin);
    target_form->addRow(QStringLiteral("Aktiv"), active_check);
    layout->addLayout(target_form);
    // Called after the last row is in place, as a row added later would be neither measured nor
    // aligned.
    align_label_columns({first_form, second_form, target_form});

    auto* note = new QLabel(
        QStringLiteral(
            "Hinweis: Textvergleiche sind standardmäßig ohne Unterscheidung von Groß- und Kleinschreibung. "
            "Zusätzliche Leerzeichen werden "
            "ignoriert. Mehrere Suchbegriffe können mit Komma oder Semikolon getrennt werden. Reguläre "
            "Ausdrücke werden ebenfalls ohne Unterscheidung von Groß- und Kleinschreibung geprüft. Mit einer zweiten "
            "Bedingung können Sie Regeln z. B. für Mandant UND Gutschrift oder Mandant UND Lastschrift "
            "aufbauen. Als Ziel können auch Unterkategorien bis Ebene 3 gewählt werden."),
        this);
    note->setObjectName(QStringLiteral("rule_note_label"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("rule_button_box"));
    widgets::localize_dialog_buttons(button_box);
    // OK goes through the checks first; only validate_and_accept() closes the dialog as accepted.
    connect(button_box, &QDialogButtonBox::accepted, this, &AddRuleDialog::validate_and_accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);

    // A new rule names no category until the user picks one.
    category_combo->setPlaceholderText(CHOOSE_CATEGORY_PLACEHOLDER);
    // Filling the box has selected its first item. Clearing that must come before fill(), or it
    // would wipe out the rule's own category.
    category_combo->setCurrentIndex(-1);
    if (initial) fill(*initial);
    // Called directly because the signal is connected only afterwards, and an unticked box set to
    // unticked would emit none anyway.
    update_second_condition_widgets();
    connect(second_condition_check, &QCheckBox::toggled, this, [this] { update_second_condition_widgets(); });
}

// Expects the widgets to hold their defaults: a key that select_data() does not find leaves the
// default standing.
void AddRuleDialog::fill(const import_service::Rule& rule) {
    select_data(field_combo, rule.field_name);
    select_data(operator_combo, rule.operator_);
    pattern_edit->setText(rule.pattern);
    // There are three outcomes: an offered category is selected; one that exists but is not
    // offered is kept through kept_category_id_; an id that matches no category leaves the box
    // empty, and OK then asks for a choice.
    const int category_index = category_combo->findData(QVariant(rule.category_id));
    if (category_index >= 0) {
        category_combo->setCurrentIndex(category_index);
    } else if (const auto category = reporting::get_category_by_id(rule.category_id)) {
        // An inactive target is not offered; without a new choice the rule keeps it.
        kept_category_id_ = rule.category_id;
        category_combo->setPlaceholderText(QStringLiteral("Bisherige Kategorie beibehalten"));
        category_combo->setCurrentIndex(-1);
        inactive_category_note->setText(
            QStringLiteral(
                "Bisherige Kategorie (inaktiv): %1. Ohne neue Auswahl bleibt die Regel bei dieser Kategorie.")
                .arg(category->path));
        inactive_category_note->setVisible(true);
    }
    // A priority of 0 counts as not set and shows the default 100; other values are passed on to
    // the box.
    priority_spin->setValue(rule.priority == 0 ? 100 : rule.priority);
    active_check->setChecked(rule.active != 0);

    // The second condition counts only when field, operator and pattern are all filled. A rule
    // with field and operator but a blank pattern opens with the box unticked.
    const bool second = rule.field_name_2 && !text::is_blank(*rule.field_name_2) && rule.operator_2 &&
                        !text::is_blank(*rule.operator_2) && rule.pattern_2 && !text::is_blank(*rule.pattern_2);
    second_condition_check->setChecked(second);
    // The second condition's widgets are filled even when the box stays unticked, so ticking it
    // brings up whatever parts the rule had. An empty link is shown as "and".
    select_data(link_combo, rule.condition_link.isEmpty() ? QStringLiteral("and") : rule.condition_link);
    if (rule.field_name_2) select_data(field_combo_2, *rule.field_name_2);
    if (rule.operator_2) select_data(operator_combo_2, *rule.operator_2);
    pattern_edit_2->setText(rule.pattern_2.value_or(QString()));
}

// Disables the widgets without clearing them, so unticking and ticking again keeps what was
// entered.
void AddRuleDialog::update_second_condition_widgets() {
    const bool on = second_condition_check->isChecked();
    // The list type is spelled out because the pointers have different classes and the compiler
    // could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{link_combo, field_combo_2, operator_combo_2, pattern_edit_2})
        w->setEnabled(on);
}

// Checks from the top of the form downwards and stops at the first failure, so one message appears
// at a time and the dialog stays open.
void AddRuleDialog::validate_and_accept() {
    if (text::is_blank(pattern_edit->text())) {
        prompts::warning(this, QStringLiteral("Fehlende Eingabe"),
                         QStringLiteral("Bitte einen Suchwert für Bedingung 1 eingeben."));
        return;
    }
    // A blank second pattern matters only while the box is ticked, since get_data() ignores it
    // otherwise.
    if (second_condition_check->isChecked() && text::is_blank(pattern_edit_2->text())) {
        prompts::warning(this, QStringLiteral("Fehlende Eingabe"),
                         QStringLiteral("Bitte einen Suchwert für Bedingung 2 eingeben oder die zweite Bedingung "
                                        "deaktivieren."));
        return;
    }
    // A rule needs a target; without any active category there is nothing to choose.
    if (!target_category_id()) {
        // An empty box means there is nothing to pick, so the message says to create or activate a
        // category instead of asking for a choice.
        if (category_combo->count() == 0) {
            prompts::warning(this, NO_ACTIVE_CATEGORY_TITLE, NO_ACTIVE_CATEGORY_TEXT);
        } else {
            prompts::warning(this, CATEGORY_MISSING_TITLE, QStringLiteral("Bitte eine Zielkategorie auswählen."));
        }
        return;
    }
    accept();
}

// A pick in the box overrides the kept category: a rule on inactive category 9 yields 9 until the
// user chooses 4, then 4. Empty when there is neither.
std::optional<qint64> AddRuleDialog::target_category_id() const {
    if (category_combo->currentIndex() >= 0 && category_combo->currentData().isValid())
        return category_combo->currentData().toLongLong();
    return kept_category_id_;
}

import_service::Rule AddRuleDialog::get_data() const {
    import_service::Rule rule;
    // The id is not carried through the dialog, so saving an edit needs the rule's id from
    // elsewhere.
    rule.id = 0;
    rule.field_name = field_combo->currentData().toString();
    rule.operator_ = operator_combo->currentData().toString();
    rule.pattern = text::trim(pattern_edit->text());
    if (second_condition_check->isChecked()) {
        rule.condition_link = link_combo->currentData().toString();
        rule.field_name_2 = field_combo_2->currentData().toString();
        rule.operator_2 = operator_combo_2->currentData().toString();
        rule.pattern_2 = text::trim(pattern_edit_2->text());
    } else {
        // With the box unticked, the disabled widgets may still hold entries; fixed values are
        // returned so that none of them reach the rule.
        rule.condition_link = QStringLiteral("and");
        rule.field_name_2 = std::nullopt;
        rule.operator_2 = std::nullopt;
        rule.pattern_2 = QString(QLatin1String(""));
    }
    // After an accepted OK a target exists, so the 0 applies only to a call made before that.
    rule.category_id = target_category_id().value_or(0);
    rule.priority = priority_spin->value();
    rule.active = active_check->isChecked() ? 1 : 0;
    return rule;
}
