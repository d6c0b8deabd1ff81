/*
 * Collects the settings for one import: the target account, five text-format choices and whether
 * to keep them as the default. Each format combo stores the internal value as item data behind its
 * German label, so get_data returns values and not display text. The account box stores account
 * ids the same way and is refilled by reload_accounts, at construction and again after the account
 * management dialog closes. The caller can lock the format combos or show a detection result
 * through the two setters. Only the column assignment reset and the account dialog act at once;
 * the rest is read by the caller.
 */
#include "app/ui/dialogs/import_options_dialog.h"

#include "app/account_service.h"
#include "app/import_service/column_assignment.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fills the combo in table order and preselects the entry whose value equals the initial one. If
// no value matches, the first entry stays current, because Qt selects it when an item is added to
// an empty combo.
QComboBox* make_option_combo(QWidget* parent, const QString& name, const import_service::LabelTable& table,
                             const QString& initial) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [value, label] : table) combo->addItem(label, value);
    // Compared as text: the empty value ("Kein Tausendertrennzeichen") is a real entry.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == initial) {
            combo->setCurrentIndex(i);
            break;
        }
    }
    return combo;
}

// A form row whose label is as tall as its field, so the text sits at the
// field's middle instead of near its top edge.
void add_form_row(QFormLayout* form, QWidget* parent, const QString& text, QWidget* field, QLayout* row = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setMinimumHeight(field->sizeHint().height());
    // With a row layout given, the layout goes into the form and the field only lends its height.
    // The account row passes its button for this, so that label lines up with the button.
    if (row) {
        form->addRow(label, row);
    } else {
        form->addRow(label, field);
    }
}

}  // namespace

ImportOptionsDialog::ImportOptionsDialog(const import_service::ImportOptions& initial_options, QWidget* parent,
                                         bool remember_default, std::optional<qint64> preselected_account_id)
    : QDialog(parent) {
    using namespace import_service;
    setObjectName(QStringLiteral("importOptionsDialog"));
    setWindowTitle(QStringLiteral("Import-Einstellungen"));
    resize(620, 380);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Bitte wählen Sie die Import-Einstellungen. Zusätzlich können Sie das "
                                            "Konto festlegen, dem der Import zugeordnet wird."),
                             this);
    intro->setObjectName(QStringLiteral("importOptionsIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // What "Automatisch" found in the chosen file; hidden until the caller says.
    detected_label = new QLabel(this);
    detected_label->setObjectName(QStringLiteral("importDetectedLabel"));
    // The text comes from the caller, so it is shown literally even if it contains something that
    // looks like markup.
    detected_label->setTextFormat(Qt::PlainText);
    detected_label->setWordWrap(true);
    detected_label->setVisible(false);
    widgets::set_muted(detected_label);
    layout->addWidget(detected_label);

    auto* form = new QFormLayout();
    form->setHorizontalSpacing(14);
    layout->addLayout(form);

    auto* account_row = new QHBoxLayout();
    account_row->setContentsMargins(0, 0, 0, 0);
    account_row->setSpacing(8);
    account_combo = new QComboBox(this);
    account_combo->setObjectName(QStringLiteral("importAccountCombo"));
    manage_accounts_button =
        widgets::style_button(new QPushButton(QStringLiteral("&Konten …"), this), QStringLiteral("secondary"));
    manage_accounts_button->setObjectName(QStringLiteral("importManageAccountsButton"));
    account_row->addWidget(account_combo, 1);
    account_row->addWidget(manage_accounts_button);
    add_form_row(form, this, QStringLiteral("Konto"), manage_accounts_button, account_row);

    separator_combo =
        make_option_combo(this, QStringLiteral("separatorCombo"), SEPARATOR_LABELS, initial_options.separator);
    encoding_combo =
        make_option_combo(this, QStringLiteral("encodingCombo"), ENCODING_LABELS, initial_options.encoding);
    decimal_combo =
        make_option_combo(this, QStringLiteral("decimalCombo"), DECIMAL_LABELS, initial_options.decimal_separator);
    thousands_combo = make_option_combo(this, QStringLiteral("thousandsCombo"), THOUSANDS_LABELS,
                                        initial_options.thousands_separator);
    date_format_combo =
        make_option_combo(this, QStringLiteral("dateFormatCombo"), DATE_FORMAT_LABELS, initial_options.date_format);
    add_form_row(form, this, QStringLiteral("Trennzeichen"), separator_combo);
    add_form_row(form, this, QStringLiteral("Zeichensatz"), encoding_combo);
    add_form_row(form, this, QStringLiteral("Dezimaltrennzeichen"), decimal_combo);
    add_form_row(form, this, QStringLiteral("Tausendertrennzeichen"), thousands_combo);
    add_form_row(form, this, QStringLiteral("Datumsformat"), date_format_combo);

    remember_check = new QCheckBox(QStringLiteral("Diese Einstellungen als Standard &merken"), this);
    remember_check->setObjectName(QStringLiteral("rememberImportOptionsCheck"));
    remember_check->setChecked(remember_default);
    layout->addWidget(remember_check);

    reset_assignments_button = widgets::style_button(
        new QPushButton(QStringLiteral("&Spaltenzuordnung zurücksetzen"), this), QStringLiteral("secondary"));
    reset_assignments_button->setObjectName(QStringLiteral("resetColumnAssignmentButton"));
    reset_assignments_button->setToolTip(
        QStringLiteral("Vergisst die gespeicherten Spaltenzuordnungen für Dateien unbekannter Banken."));
    // Counted once, while the dialog is built; after that only a successful reset changes the
    // button's state.
    reset_assignments_button->setEnabled(import_service::stored_column_assignment_count() > 0);
    auto* reset_row = new QHBoxLayout();
    reset_row->addWidget(reset_assignments_button);
    reset_row->addStretch(1);
    layout->addLayout(reset_row);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("importOptionsButtonBox"));
    widgets::localize_dialog_buttons(button_box);
    connect(button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);

    connect(manage_accounts_button, &QPushButton::clicked, this, &ImportOptionsDialog::manage_accounts);
    connect(reset_assignments_button, &QPushButton::clicked, this, &ImportOptionsDialog::reset_column_assignments);

    // Runs last because it needs account_combo. The box is still empty here, so there is no
    // previous entry, and without a preselected id the first account becomes current.
    reload_accounts(preselected_account_id);
}

// Rebuilds the box and picks the entry in this order: the requested id, the one selected before,
// the first. If 7 was selected and no id is passed, 7 is selected again; if 7 is no longer
// offered, index stays -1 and entry 0 is taken.
void ImportOptionsDialog::reload_accounts(std::optional<qint64> account_id) {
    // Must be read before clear(), which drops the current entry and its id.
    const std::optional<qint64> previous = selected_account_id();
    account_combo->clear();
    for (const auto& entry : account_service::list_accounts_for_combo(false)) {
        // Entries without an id are left out, so each item in the box carries a real account id.
        if (entry.id) account_combo->addItem(entry.display_name, QVariant::fromValue<qint64>(*entry.id));
    }
    // With no accounts the current index stays at -1, which selected_account_id reports as no
    // account.
    if (account_combo->count() == 0) return;
    int index = -1;
    for (const auto& wanted : {account_id, previous}) {
        // The first hit wins, since a found index stops further lookups. findData gives -1 for an
        // id that is not listed, which lets the next candidate have its turn.
        if (index < 0 && wanted) index = account_combo->findData(QVariant::fromValue<qint64>(*wanted));
    }
    account_combo->setCurrentIndex(index < 0 ? 0 : index);
}

// The dialog's result is ignored: its actions store their changes while it is open and its Close
// button rejects. The box is therefore reloaded in any case, keeping the current account if it is
// still offered.
void ImportOptionsDialog::manage_accounts() {
    ManageAccountsDialog dialog(this);
    prompts::exec_dialog(dialog);
    reload_accounts();
}

void ImportOptionsDialog::reset_column_assignments() {
    // If the reset fails, the button stays enabled so the user can try again.
    if (!guarded_slots::run(this, QStringLiteral("Spaltenzuordnung zurücksetzen"),
                            [] { import_service::reset_column_assignments(); }))
        return;
    reset_assignments_button->setEnabled(false);
}

// Reads the stored values, not the labels. The account and the remember choice are not part of the
// options; the caller asks for them separately.
import_service::ImportOptions ImportOptionsDialog::get_data() const {
    import_service::ImportOptions options;
    options.separator = separator_combo->currentData().toString();
    options.encoding = encoding_combo->currentData().toString();
    options.decimal_separator = decimal_combo->currentData().toString();
    options.thousands_separator = thousands_combo->currentData().toString();
    options.date_format = date_format_combo->currentData().toString();
    return options;
}

// An account id, or none when nothing is current or the entry has no data. Without these checks
// toLongLong would turn a missing value into 0, which looks like an id.
std::optional<qint64> ImportOptionsDialog::selected_account_id() const {
    if (account_combo->currentIndex() < 0) return std::nullopt;
    const QVariant data = account_combo->currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toLongLong();
}

bool ImportOptionsDialog::should_remember() const { return remember_check->isChecked(); }

// Disabled combos keep their values, so get_data still returns them. The account box is not in
// this list and stays usable for such files, and the tooltip giving the reason is removed when the
// combos are enabled again.
void ImportOptionsDialog::set_text_settings_enabled(bool enabled) {
    for (QComboBox* combo : {separator_combo, encoding_combo, decimal_combo, thousands_combo, date_format_combo}) {
        combo->setEnabled(enabled);
        combo->setToolTip(enabled ? QString()
                                  : QStringLiteral("Für camt- und MT940-Kontoauszüge legt das Dateiformat diese "
                                                   "Einstellung fest."));
    }
}

// Can be called repeatedly: the label's visibility follows the latest text, so an empty one hides
// it again.
void ImportOptionsDialog::set_detected_text(const QString& text) {
    detected_label->setText(text);
    detected_label->setVisible(!text.isEmpty());
}
