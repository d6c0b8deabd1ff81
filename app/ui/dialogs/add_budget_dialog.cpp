/*
 * Builds the form for one budget, empty for a new one or filled from an existing row, and checks
 * the input on OK. The constructor offers the categories without a budget, plus the edited
 * budget's own, and remembers whether that own category was missing from the list.
 * kept_category_id() turns the box and that flag into one answer, which both _validate() and
 * get_data() rely on. The dialog closes as accepted only after _validate() has passed each check;
 * it stores nothing itself, so the values have to be fetched with get_data().
 */
#include "app/ui/dialogs/add_budget_dialog.h"

#include "app/budget_service.h"
#include "app/reporting/category_tree.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/text.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

AddBudgetDialog::AddBudgetDialog(QWidget* parent, const std::optional<reporting::BudgetRow>& initial_data)
    : QDialog(parent), initial_data_(initial_data) {
    setObjectName(QStringLiteral("add_budget_dialog"));
    setWindowTitle(initial_data_ ? QStringLiteral("Budget bearbeiten") : QStringLiteral("Budget anlegen"));
    resize(560, 280);

    auto* layout = new QVBoxLayout(this);
    info_label = new QLabel(
        QStringLiteral("Hier planen Sie Monats- oder Jahresbudgets je Kategorie. In der Auswertung wird später "
                       "nur noch der aktuelle Stand gegenüber dem Budget angezeigt."),
        this);
    info_label->setObjectName(QStringLiteral("budget_dialog_info_label"));
    info_label->setWordWrap(true);
    layout->addWidget(info_label);

    category_combo = new QComboBox(this);
    category_combo->setObjectName(QStringLiteral("budget_category_combo"));
    // Read once before the loop, so that each category costs a set lookup instead of another
    // query.
    QSet<qint64> budgeted;
    for (const reporting::BudgetRow& budget : budget_service::list_budgets()) budgeted.insert(budget.category_id);
    const std::optional<qint64> own_category =
        initial_data_ ? std::optional<qint64>(initial_data_->category_id) : std::nullopt;
    bool own_category_listed = false;
    for (const reporting::CategoryRow& category : reporting::list_categories_for_combo()) {
        const bool own = own_category && category.id == *own_category;
        // With budgets on categories 3 and 7, a new budget is offered neither of them. Editing the
        // one on 7 skips 3 but keeps 7, since otherwise the budget could not stay where it is.
        if (budgeted.contains(category.id) && !own) continue;
        own_category_listed = own_category_listed || own;
        category_combo->addItem(category.name.value_or(category.path), category.id);
    }
    // True only when editing and the loop never met the budget's category. It must be set before
    // _apply_initial_data() runs, which picks its branch by it.
    initial_category_inactive_ = own_category && !own_category_listed;

    inactive_category_note = new QLabel(this);
    inactive_category_note->setObjectName(QStringLiteral("budget_inactive_category_note"));
    // The note contains a category path, and plain text keeps characters such as < in a name from
    // being read as markup.
    inactive_category_note->setTextFormat(Qt::PlainText);
    inactive_category_note->setWordWrap(true);
    inactive_category_note->setEnabled(false);
    inactive_category_note->setVisible(false);

    period_combo = new QComboBox(this);
    period_combo->setObjectName(QStringLiteral("budget_period_combo"));
    // The visible label is separate from the key stored as item data; _apply_initial_data()
    // searches by the key and get_data() returns it, so labels can change freely but keys cannot.
    period_combo->addItem(QStringLiteral("Monat"), QStringLiteral("monthly"));
    period_combo->addItem(QStringLiteral("Jahr"), QStringLiteral("yearly"));

    amount_spin = new QDoubleSpinBox(this);
    amount_spin->setObjectName(QStringLiteral("budget_amount_spin"));
    // Fixes the decimal comma whatever the system locale is.
    amount_spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
    amount_spin->setDecimals(2);
    // The box starts at its lower bound 0, which _validate() refuses, so a new budget needs an
    // amount entered by the user.
    amount_spin->setRange(0.0, 1000000.0);
    amount_spin->setSingleStep(10.0);
    amount_spin->setSuffix(QStringLiteral(" €"));

    note_edit = new QLineEdit(this);
    note_edit->setObjectName(QStringLiteral("budget_note_edit"));
    note_edit->setPlaceholderText(QStringLiteral("optional, z. B. Sparziel oder Hinweis"));

    active_check = new QCheckBox(QStringLiteral("Budget a&ktiv"), this);
    active_check->setObjectName(QStringLiteral("budget_active_check"));
    active_check->setChecked(true);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Kategorie"), category_combo);
    form->addRow(QString(), inactive_category_note);
    form->addRow(QStringLiteral("Zeitraum"), period_combo);
    form->addRow(QStringLiteral("Budget"), amount_spin);
    form->addRow(QStringLiteral("Notiz"), note_edit);
    form->addRow(QString(), active_check);
    layout->addLayout(form);
    layout->addStretch(1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("budget_dialog_buttons"));
    widgets::localize_dialog_buttons(button_box);
    layout->addWidget(button_box);
    // OK leads to the checks and not straight to accept(), so the dialog stays open with its input
    // when one of them fails.
    connect(button_box, &QDialogButtonBox::accepted, this, &AddBudgetDialog::_validate);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A new budget names no category until the user picks one.
    category_combo->setPlaceholderText(CHOOSE_CATEGORY_PLACEHOLDER);
    // A combo box selects the first item added to it, so the choice is cleared after filling and
    // before an edited budget sets its own.
    category_combo->setCurrentIndex(-1);
    if (initial_data_) _apply_initial_data();
}

// Runs last in the constructor, because it searches the filled combos and reads
// initial_category_inactive_.
void AddBudgetDialog::_apply_initial_data() {
    if (!initial_data_) return;
    const reporting::BudgetRow& data = *initial_data_;
    const int category_index = category_combo->findData(data.category_id);
    if (category_index >= 0) {
        category_combo->setCurrentIndex(category_index);
    } else if (initial_category_inactive_) {
        // No combo entry is chosen: OK keeps the budget on its inactive category.
        category_combo->setPlaceholderText(QStringLiteral("Bisherige Kategorie beibehalten"));
        category_combo->setCurrentIndex(-1);
        inactive_category_note->setText(
            QStringLiteral(
                "Bisherige Kategorie (inaktiv): %1. Ohne neue Auswahl bleibt das Budget bei dieser Kategorie.")
                .arg(data.category_path));
        inactive_category_note->setVisible(true);
        // The two-line note needs more than the usual height.
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    }
    // An empty period counts as monthly, and an unknown key falls back to index 0, which is
    // "Monat" too.
    const QString period = data.period_type.isEmpty() ? QStringLiteral("monthly") : data.period_type;
    const int period_index = period_combo->findData(period);
    period_combo->setCurrentIndex(period_index >= 0 ? period_index : 0);
    amount_spin->setValue(data.amount);
    active_check->setChecked(data.active != 0);
    note_edit->setText(data.note.value_or(QString()));
}

// A chosen entry wins over the inactive category: a budget on inactive category 12 yields 12 until
// the user picks 5, then 5. A new budget without a choice yields nothing.
std::optional<qint64> AddBudgetDialog::kept_category_id() const {
    if (category_combo->currentIndex() >= 0) return category_combo->currentData().toLongLong();
    if (initial_category_inactive_ && initial_data_) return initial_data_->category_id;
    return std::nullopt;
}

AddBudgetDialog::Data AddBudgetDialog::get_data() const {
    Data data;
    // The 0 is not reached after an accepted OK, because _validate() refuses a missing category.
    data.category_id = kept_category_id().value_or(0);
    data.period_type = period_combo->currentData().toString();
    data.amount = amount_spin->value();
    data.active = active_check->isChecked();
    data.note = text::trim(note_edit->text());
    return data;
}

// The question about replacing comes last, so that the user is not asked to confirm input that
// would then be refused.
void AddBudgetDialog::_validate() {
    if (!kept_category_id()) {
        prompts::warning(this, CATEGORY_MISSING_TITLE, QStringLiteral("Bitte eine Kategorie auswählen."));
        return;
    }
    // The box holds two decimals, so 0.01 is the smallest amount that passes.
    if (amount_spin->value() <= 0.0) {
        prompts::warning(this, QStringLiteral("Budget fehlt"),
                         QStringLiteral("Bitte einen Budgetbetrag größer als 0 eingeben."));
        return;
    }
    if (!confirm_replacing()) return;
    accept();
}

// Returns true when there is nothing to ask or the user agrees; otherwise the dialog stays open.
// It only asks and removes no budget.
bool AddBudgetDialog::confirm_replacing() {
    // Only an edit moves a budget; a new budget on a budgeted category is the
    // combo's business, which leaves such categories out.
    if (!initial_data_ || category_combo->currentIndex() < 0) return true;
    const qint64 target = category_combo->currentData().toLongLong();
    if (target == initial_data_->category_id) return true;
    // Asked afresh on OK: categories that list_budgets() reported at opening are not in the combo,
    // so a hit is a budget that list did not contain.
    const std::optional<qint64> existing = budget_service::budget_id_for_category(target);
    if (!existing || *existing == initial_data_->id) return true;
    return prompts::question(this, QStringLiteral("Budget ersetzen"),
                             QStringLiteral("Für „%1“ besteht bereits ein Budget. Soll es durch dieses Budget "
                                            "ersetzt werden?")
                                 .arg(category_combo->currentText())) == QMessageBox::Yes;
}
