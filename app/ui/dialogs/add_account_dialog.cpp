/*
 * Collects the data of one account in a form and hands it back as plain values; nothing is stored
 * here. The constructor builds the fields and, when given an account, fills them from it. OK runs
 * through accept(), which closes the dialog only once a name is present. get_data() reads the
 * widgets as they are at that moment and does not validate, so it belongs after an accepted
 * dialog.
 */
#include "app/ui/dialogs/add_account_dialog.h"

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

#include <utility>

// The account passed in is read only during construction. The result of get_data() holds no
// reference to it, so a caller that edits must remember which account it opened.
AddAccountDialog::AddAccountDialog(QWidget* parent, const std::optional<account_service::Account>& initial_data)
    : QDialog(parent) {
    setObjectName(QStringLiteral("addAccountDialog"));
    const bool editing = initial_data.has_value();
    setWindowTitle(editing ? QStringLiteral("Konto bearbeiten") : QStringLiteral("Konto anlegen"));
    resize(520, 260);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);

    auto make_edit = [this](const QString& name, const QString& placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    name_edit = make_edit(QStringLiteral("accountNameEdit"), QStringLiteral("z. B. Girokonto Privat"));
    iban_edit = make_edit(QStringLiteral("accountIbanEdit"), QStringLiteral("optional"));
    bic_edit = make_edit(QStringLiteral("accountBicEdit"), QStringLiteral("optional"));
    note_edit = make_edit(QStringLiteral("accountNoteEdit"), QStringLiteral("optional"));
    kind_combo = new QComboBox(this);
    kind_combo->setObjectName(QStringLiteral("accountKindCombo"));
    kind_combo->setAccessibleName(QStringLiteral("Kontoart"));
    // The label is what the user sees, the key is what get_data() returns. The items must exist
    // before findData() below looks for one.
    for (const auto& kind : account_service::account_kinds()) kind_combo->addItem(kind.label, kind.key);
    active_check = new QCheckBox(QStringLiteral("Konto a&ktiv"), this);
    active_check->setObjectName(QStringLiteral("accountActiveCheck"));
    active_check->setChecked(true);

    // Labels as tall as their fields, so the text sits at the field's middle.
    for (const auto& [text, edit] :
         {std::pair{QStringLiteral("Name"), name_edit}, std::pair{QStringLiteral("IBAN"), iban_edit},
          std::pair{QStringLiteral("BIC"), bic_edit}, std::pair{QStringLiteral("Notiz"), note_edit}}) {
        // A label passed to addRow() as a widget does not become the field's buddy, as one made
        // from a plain string would, so the field gets its accessible name here.
        edit->setAccessibleName(text);
        auto* label = new QLabel(text, this);
        label->setMinimumHeight(edit->sizeHint().height());
        form->addRow(label, edit);
    }
    auto* kind_label = new QLabel(QStringLiteral("Kontoart"), this);
    kind_label->setMinimumHeight(kind_combo->sizeHint().height());
    form->addRow(kind_label, kind_combo);
    // The empty label keeps the check box in the field column; its own text names it.
    form->addRow(QString(), active_check);

    if (editing) {
        name_edit->setText(initial_data->name);
        // An absent IBAN, BIC or note is shown as empty text and also comes back as an empty
        // string, so get_data() does not tell the two apart.
        iban_edit->setText(initial_data->iban.value_or(QString()));
        bic_edit->setText(initial_data->bic.value_or(QString()));
        note_edit->setText(initial_data->note.value_or(QString()));
        active_check->setChecked(initial_data->active != 0);
        const int kind = kind_combo->findData(initial_data->kind);
        // findData() gives -1 for a key that is not in the list. Passing that on would clear the
        // selection and make get_data() return an empty kind, so the first entry stays selected
        // instead.
        if (kind >= 0) kind_combo->setCurrentIndex(kind);
    }

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("accountButtonBox"));
    widgets::localize_dialog_buttons(button_box);
    connect(button_box, &QDialogButtonBox::accepted, this, &AddAccountDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

// Returning without the base call keeps the dialog open with everything typed so far. A name made
// up only of spaces counts as missing.
void AddAccountDialog::accept() {
    if (text::trim(name_edit->text()).isEmpty()) {
        prompts::warning(this, QStringLiteral("Fehlende Eingabe"), QStringLiteral("Bitte einen Kontonamen eingeben."));
        return;
    }
    QDialog::accept();
}

AddAccountDialog::Data AddAccountDialog::get_data() const {
    // The values follow the order in which Data declares its members. The first four are all
    // strings, so a swapped pair would still compile and put the IBAN in the BIC's place.
    return Data{text::trim(name_edit->text()), text::trim(iban_edit->text()),     text::trim(bic_edit->text()),
                text::trim(note_edit->text()), active_check->isChecked() ? 1 : 0, kind_combo->currentData().toString()};
}
