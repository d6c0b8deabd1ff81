/*
 * Asks for one known balance of an account: date, amount, kind and an optional note. The
 * constructor builds the form with today's date and a kind suited to the account preselected, so
 * the input is complete from the start and OK closes the dialog without a check. get_data() then
 * turns the widgets into storable values, an ISO date, whole cents and the kind's key. Saving is
 * left to the caller.
 */
#include "app/ui/dialogs/add_balance_point_dialog.h"

#include "app/balance_service.h"
#include "app/clock.h"
#include "app/formatting.h"
#include "app/text.h"
#include "app/ui/main_window/date_field.h"
#include "app/ui/main_window/widgets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The keys offered to the user, in the order of the combo box. The constructor preselects
// "kassensturz" or "kontoauszug" by key, so both must stay in this list; otherwise nothing would
// be selected and get_data() would return an empty kind.
const QStringList USER_KINDS{QStringLiteral("kontoauszug"), QStringLiteral("kassensturz"),
                             QStringLiteral("anfangsbestand")};

}  // namespace

// cash_account decides only which kind is preselected; the user can still pick another. The
// account itself is not part of the result, so the caller has to know which one the balance
// belongs to.
AddBalancePointDialog::AddBalancePointDialog(const QString& account_name, bool cash_account, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("addBalancePointDialog"));
    setWindowTitle(QStringLiteral("Kontostand erfassen"));
    resize(460, 240);

    auto* layout = new QVBoxLayout(this);
    account_label = new QLabel(QStringLiteral("Konto: ") + account_name, this);
    account_label->setObjectName(QStringLiteral("balancePointAccountLabel"));
    // Account names are user text.
    account_label->setTextFormat(Qt::PlainText);
    layout->addWidget(account_label);

    auto* form = new QFormLayout();
    layout->addLayout(form);

    date_edit = new DateField(appclock::today(), this);
    date_edit->setObjectName(QStringLiteral("balancePointDateEdit"));
    date_edit->setAccessibleName(QStringLiteral("Datum"));
    // The width is measured in the field's own font, so a larger font widens it. The sample has
    // one digit more than a full date, and 96 pixels are added for the rest of the control.
    date_edit->setMinimumWidth(date_edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 96);

    amount_spin = new QDoubleSpinBox(this);
    amount_spin->setObjectName(QStringLiteral("balancePointAmountSpin"));
    amount_spin->setAccessibleName(QStringLiteral("Betrag"));
    // German decimal comma, as everywhere else in the application.
    amount_spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
    amount_spin->setDecimals(2);
    // Negative balances are allowed. The limit equals 10,000,000,000 cents, more than a 32-bit
    // integer holds, so the amount must stay in a 64-bit type after the conversion in get_data().
    amount_spin->setRange(-100000000.00, 100000000.00);
    amount_spin->setSingleStep(10.0);
    amount_spin->setSuffix(QStringLiteral(" €"));

    kind_combo = new QComboBox(this);
    kind_combo->setObjectName(QStringLiteral("balancePointKindCombo"));
    kind_combo->setAccessibleName(QStringLiteral("Art"));
    for (const QString& kind : USER_KINDS) kind_combo->addItem(balance_service::kind_label(kind), kind);
    kind_combo->setCurrentIndex(
        kind_combo->findData(cash_account ? QStringLiteral("kassensturz") : QStringLiteral("kontoauszug")));

    note_edit = new QLineEdit(this);
    note_edit->setObjectName(QStringLiteral("balancePointNoteEdit"));
    note_edit->setAccessibleName(QStringLiteral("Notiz"));
    note_edit->setPlaceholderText(QStringLiteral("optional, z. B. Auszug Nr. 3"));

    form->addRow(QStringLiteral("Datum"), date_edit);
    form->addRow(QStringLiteral("Betrag"), amount_spin);
    form->addRow(QStringLiteral("Art"), kind_combo);
    form->addRow(QStringLiteral("Notiz"), note_edit);

    // The hint spells out the kinds by hand, so a change to USER_KINDS has to be repeated in this
    // text.
    auto* hint = new QLabel(QStringLiteral("Kontoauszug und Kassensturz gelten am Ende des Tages, ein "
                                           "Anfangsbestand vor den Buchungen des Tages."),
                            this);
    hint->setObjectName(QStringLiteral("balancePointHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("balancePointButtonBox"));
    widgets::localize_dialog_buttons(button_box);
    // OK goes straight to the base class: the spin box always holds a number within its range,
    // 0.00 is a valid balance and the note may be empty.
    connect(button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

AddBalancePointDialog::Data AddBalancePointDialog::get_data() const {
    // The date becomes text such as 2024-03-05. The amount is rounded to cents and then to a whole
    // number, because a product of doubles can fall just short: 1.15 * 100.0 is
    // 114.99999999999999, which truncation would turn into 114, while llround() gives 115.
    // Negative amounts round the same way, to -115.
    return Data{date_edit->date().toString(Qt::ISODate),
                std::llround(formatting::round_cents(amount_spin->value()) * 100.0),
                kind_combo->currentData().toString(), text::trim(note_edit->text())};
}
