/*
 * Lets the user split one booking into parts, each with a category, an amount and a note, and
 * closes with Ok once the parts add up to the booking. The parts live in the cell widgets of
 * parts_table, with no second copy: totals, checks and get_rows() read the widgets afresh. Adding
 * or removing a row, or changing an amount, leads to _update_total(), which shows the sum and the
 * rest. Ok runs _validate(), which accepts or warns and leaves the dialog open; the caller then
 * fetches the parts with get_rows().
 */
#include "app/ui/dialogs/split_transaction_dialog.h"

#include "app/formatting.h"
#include "app/reporting/category_tree.h"
#include "app/text.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column numbers of parts_table. The header labels, the resize modes and the cell widget lookups
// depend on them, so a new order has to be carried through the labels too.
enum PartColumn { CATEGORY_COLUMN = 0, AMOUNT_COLUMN = 1, NOTE_COLUMN = 2 };

}  // namespace

// Formats an amount without its currency sign, so -1234.5 becomes "-1.234,50". The two characters
// cut off are the blank and the euro sign; text with another ending is returned unchanged.
QString split_amount_text(double value) {
    // format_euro already writes "-1.234,50 €"; the labels add their own " €".
    QString text = formatting::format_euro(value);
    if (text.endsWith(QStringLiteral(" €"))) text.chop(2);
    return text;
}

SplitTransactionDialog::SplitTransactionDialog(const reporting::TransactionRow& transaction, QWidget* parent)
    : QDialog(parent), amount_(transaction.amount), own_category_id_(transaction.category_id) {
    setObjectName(QStringLiteral("split_transaction_dialog"));
    setWindowTitle(QStringLiteral("Buchung aufteilen"));
    resize(980, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    info_label = new QLabel(this);
    info_label->setObjectName(QStringLiteral("split_info_label"));
    // The party name comes from booking data; as plain text, characters such as "<" appear as they
    // are instead of being read as markup.
    info_label->setTextFormat(Qt::PlainText);
    info_label->setWordWrap(true);
    info_label->setText(QStringLiteral("Buchung: ") + transaction.party_name.value_or(QString()) +
                        QStringLiteral(" | Betrag gesamt: ") + split_amount_text(amount_) + QStringLiteral(" €"));
    layout->addWidget(info_label);

    hint_label = new QLabel(QStringLiteral("Bitte wählen Sie für jede Teilbuchung eine Kategorie, tragen Sie den "
                                           "Betrag ein und ergänzen Sie bei Bedarf eine Notiz."),
                            this);
    hint_label->setObjectName(QStringLiteral("split_hint_label"));
    hint_label->setWordWrap(true);
    widgets::set_muted(hint_label);
    layout->addWidget(hint_label);

    parts_table = new QTableWidget(0, 3, this);
    parts_table->setObjectName(QStringLiteral("split_parts_table"));
    parts_table->setHorizontalHeaderLabels(
        {QStringLiteral("Kategorie"), QStringLiteral("Betrag"), QStringLiteral("Notiz")});
    parts_table->verticalHeader()->setVisible(false);
    parts_table->setAlternatingRowColors(true);
    parts_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    parts_table->setMinimumHeight(360);
    QHeaderView* header = parts_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(CATEGORY_COLUMN, QHeaderView::Stretch);
    header->setSectionResizeMode(AMOUNT_COLUMN, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(NOTE_COLUMN, QHeaderView::Stretch);
    layout->addWidget(parts_table, 1);

    auto* button_row = new QHBoxLayout;
    add_row_button =
        widgets::style_button(new QPushButton(QStringLiteral("Zeile &hinzufügen"), this), QStringLiteral("success"));
    add_row_button->setObjectName(QStringLiteral("split_add_row_button"));
    remove_row_button =
        widgets::style_button(new QPushButton(QStringLiteral("Zeile &entfernen"), this), QStringLiteral("danger"));
    remove_row_button->setObjectName(QStringLiteral("split_remove_row_button"));
    total_label = new QLabel(this);
    total_label->setObjectName(QStringLiteral("split_total_label"));
    total_label->setTextFormat(Qt::PlainText);
    button_row->addWidget(add_row_button);
    button_row->addWidget(remove_row_button);
    button_row->addStretch(1);
    button_row->addWidget(total_label);
    layout->addLayout(button_row);
    // The lambda drops the signal's checked flag, so add_row() runs without a preset.
    connect(add_row_button, &QPushButton::clicked, this, [this] { add_row(); });
    connect(remove_row_button, &QPushButton::clicked, this, &SplitTransactionDialog::remove_row);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("split_buttons"));
    widgets::localize_dialog_buttons(button_box);
    // Ok leads to _validate() rather than straight to accept(), so a split that fails a check
    // cannot close the dialog this way.
    connect(button_box, &QDialogButtonBox::accepted, this, &SplitTransactionDialog::_validate);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);

    // Two rows, because a split needs at least two parts. The first takes the whole amount and the
    // second the rest: for 50.00 they start at 50.00 and 0.00. The table and total_label must
    // exist by now, as add_row() uses both.
    add_row();
    add_row();
    _update_total();
}

// Appends a row and fills it from the preset, or with the booking's own category and the amount
// still open. The categories are read anew for each row.
void SplitTransactionDialog::add_row(const std::optional<transaction_edit_service::SplitPart>& preset) {
    const int row = parts_table->rowCount();
    parts_table->insertRow(row);
    parts_table->setRowHeight(row, 42);

    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("split_category_combo"));
    combo->setMinimumWidth(360);
    combo->setMinimumHeight(32);
    combo->setMinimumContentsLength(28);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const reporting::CategoryRow& category : reporting::list_categories_for_combo()) {
        combo->addItem(category.name.value_or(category.path), QVariant::fromValue<qlonglong>(category.id));
    }
    // No first category by default: a part starts where the booking is, or asks.
    combo->setPlaceholderText(CHOOSE_CATEGORY_PLACEHOLDER);
    // A preset decides the category even if the booking has one of its own. A category that is not
    // in the list gives -1 from findData, and the combo then shows its placeholder, just as for a
    // booking without a category.
    const std::optional<qint64> start_category = preset ? std::optional<qint64>(preset->category_id) : own_category_id_;
    combo->setCurrentIndex(start_category ? combo->findData(QVariant::fromValue<qlonglong>(*start_category)) : -1);

    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(QStringLiteral("split_amount_spin"));
    // German decimal comma, as everywhere else in the application.
    spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
    spin->setDecimals(2);
    // Decimals and range are set before the value, because the spin box rounds and clamps what it
    // is given. A fresh one starts at 0, so a negative amount would be lost.
    spin->setRange(-100000000.00, 100000000.00);
    spin->setSingleStep(1.00);
    spin->setSuffix(QStringLiteral(" €"));
    spin->setMinimumWidth(150);
    spin->setMinimumHeight(32);
    // A new part takes what is not yet split, so that the last part needs no arithmetic.
    spin->setValue(preset ? preset->amount : rest_amount());
    // Connected after the first setValue, so the label is not updated before the row is complete;
    // the call at the end of add_row() does that.
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { _update_total(); });

    auto* note = new QLineEdit;
    note->setObjectName(QStringLiteral("split_note_edit"));
    note->setPlaceholderText(QStringLiteral("Optionale Notiz"));
    note->setMinimumWidth(280);
    note->setMinimumHeight(32);
    if (preset) note->setText(preset->note);

    // The widgets were created without a parent; the table takes ownership here and deletes them
    // along with their row.
    parts_table->setCellWidget(row, CATEGORY_COLUMN, combo);
    parts_table->setCellWidget(row, AMOUNT_COLUMN, spin);
    parts_table->setCellWidget(row, NOTE_COLUMN, note);
    _update_total();
}

// Removes the current row and leaves the other amounts alone, so the removed amount shows up in
// the rest. The table may become empty; _validate() then refuses it.
void SplitTransactionDialog::remove_row() {
    const int count = parts_table->rowCount();
    if (count == 0) return;
    int row = parts_table->currentRow();
    // Without a current row the last one goes.
    if (row < 0 || row >= count) row = count - 1;
    parts_table->removeRow(row);
    _update_total();
}

// Reads the parts in table order, with amounts rounded to cents and notes trimmed. It checks
// nothing itself, so the result is meant for use after _validate() has accepted.
std::vector<transaction_edit_service::SplitPart> SplitTransactionDialog::get_rows() const {
    std::vector<transaction_edit_service::SplitPart> parts;
    for (int row = 0; row < parts_table->rowCount(); ++row) {
        auto* combo = qobject_cast<QComboBox*>(parts_table->cellWidget(row, CATEGORY_COLUMN));
        auto* spin = qobject_cast<QDoubleSpinBox*>(parts_table->cellWidget(row, AMOUNT_COLUMN));
        if (!combo || !spin) continue;
        auto* note = qobject_cast<QLineEdit*>(parts_table->cellWidget(row, NOTE_COLUMN));
        transaction_edit_service::SplitPart part;
        // A combo without a selection has no data and would yield id 0, which is why _validate()
        // looks at the selection before it calls get_rows().
        part.category_id = combo->currentData().toLongLong();
        part.amount = formatting::round_cents(spin->value());
        part.note = note ? text::trim(note->text()) : QString();
        parts.push_back(part);
    }
    return parts;
}

// Adds up the raw spin box values without rounding; rest_amount() and the display take care of
// cents. Rows without a spin box count as nothing.
double SplitTransactionDialog::split_total() const {
    double total = 0.0;
    for (int row = 0; row < parts_table->rowCount(); ++row) {
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(parts_table->cellWidget(row, AMOUNT_COLUMN)))
            total += spin->value();
    }
    return total;
}

// What is left of the booking, negative when a positive amount is split too far. Rounding removes
// binary leftovers: 0.30 less 0.10 and 0.20 is a tiny negative number, not exactly zero.
double SplitTransactionDialog::rest_amount() const {
    const double rest = formatting::round_cents(amount_ - split_total());
    // A rest that rounds to zero reads "0,00", never "-0,00".
    return rest == 0.0 ? 0.0 : rest;
}

// For a booking of 100.00 with parts of 60.00 and 30.00 the label reads "Aufgeteilt: 90,00 € |
// Rest: 10,00 €".
void SplitTransactionDialog::_update_total() {
    const double total = split_total();
    const double rest = rest_amount();
    total_label->setText(QStringLiteral("Aufgeteilt: ") + split_amount_text(total) + QStringLiteral(" € | Rest: ") +
                         split_amount_text(rest) + QStringLiteral(" €"));
}

// Checks categories, then the number of parts, then the sum, and stops at the first failure with a
// warning. The entries stay as they are, so the user can correct them.
void SplitTransactionDialog::_validate() {
    // Without an active category a part cannot be assigned anywhere.
    for (int row = 0; row < parts_table->rowCount(); ++row) {
        auto* combo = qobject_cast<QComboBox*>(parts_table->cellWidget(row, CATEGORY_COLUMN));
        if (combo && combo->currentIndex() < 0) {
            // An empty combo means there was nothing to choose from, so asking the user to choose
            // would not help; that case gets its own message.
            if (combo->count() == 0) {
                prompts::warning(this, NO_ACTIVE_CATEGORY_TITLE, NO_ACTIVE_CATEGORY_TEXT);
            } else {
                prompts::warning(this, CATEGORY_MISSING_TITLE,
                                 QStringLiteral("Bitte für jede Teilbuchung eine Kategorie auswählen."));
            }
            return;
        }
    }
    const auto parts = get_rows();
    if (parts.size() < 2) {
        prompts::warning(this, QStringLiteral("Zu wenig Zeilen"),
                         QStringLiteral("Bitte mindestens zwei Teilbuchungen anlegen."));
        return;
    }
    double sum = 0.0;
    for (const auto& part : parts) sum += part.amount;
    sum = formatting::round_cents(sum);
    const double original = formatting::round_cents(amount_);
    // Both sides are rounded and so is their difference, so binary noise cannot fail a correct
    // split while one cent still does: 60.00 and 39.99 against 100.00 leave -0.01 and are refused.
    if (formatting::round_cents(sum - original) != 0.0) {
        prompts::warning(this, QStringLiteral("Summe stimmt nicht"),
                         QStringLiteral("Die Summe der Teilbuchungen muss genau dem Originalbetrag entsprechen."));
        return;
    }
    accept();
}
