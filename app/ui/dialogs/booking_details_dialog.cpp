/*
 * Shows one booking in full and lets the user change its category or ask for a rule based on it.
 * The constructor takes the plain fields from the bookings table's column definitions and looks up
 * the split parts and the import by the booking's ids. The category box is the only input. The
 * dialog saves nothing: changed_category_id() compares the choice with the category the booking
 * came with and reports only a real change.
 */
#include "app/ui/dialogs/booking_details_dialog.h"

#include "app/formatting.h"
#include "app/import_service/import_runs.h"
#include "app/reporting/category_tree.h"
#include "app/transactions_columns.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/main_window/widgets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cols = transactions_columns;

namespace {

// The columns shown as plain text, in the order a reader takes them in; the
// purpose, the category and the split count have widgets of their own.
const QStringList TEXT_FIELDS = {
    QStringLiteral("booking_date"),  QStringLiteral("value_date"),     QStringLiteral("amount"),
    QStringLiteral("currency"),      QStringLiteral("party_name"),     QStringLiteral("party_iban"),
    QStringLiteral("party_bic"),     QStringLiteral("booking_text"),   QStringLiteral("account_name"),
    QStringLiteral("balance_after"), QStringLiteral("manual_changed"), QStringLiteral("id"),
};

// Plain text keeps bank data from being read as markup, and mouse selection lets the user copy
// values such as an IBAN.
QLabel* text_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// "Lebensmittel: -20,00 € (Wochenmarkt)", one part a line.
QString split_lines(qint64 transaction_id) {
    const auto parts = reporting::_split_rows_for_transactions({transaction_id});
    const auto found = parts.find(transaction_id);
    // No entry and an empty list both mean that the booking has no parts.
    if (found == parts.end() || found->second.empty()) return QStringLiteral("nicht aufgeteilt");
    QStringList lines;
    for (const reporting::SplitPartRow& part : found->second) {
        QString line = part.category_path + QStringLiteral(": ") + formatting::format_euro(part.amount);
        if (part.note && !part.note->isEmpty()) line += QStringLiteral(" (") + *part.note + QLatin1Char(')');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// "kontoauszug.csv, importiert am 05.03.2026 14:30".
QString import_line(qint64 import_id) {
    // Searches the list of imports for the id; when no row has it, the text after the loop is
    // used.
    for (const database::Row& row : import_service::list_imports()) {
        if (row[QStringLiteral("id")].toLongLong() != import_id) continue;
        return row[QStringLiteral("file_name")].toString() + QStringLiteral(", importiert am ") +
               formatting::format_timestamp_display(row[QStringLiteral("imported_at")]);
    }
    return QStringLiteral("manuell angelegt");
}

}  // namespace

BookingDetailsDialog::BookingDetailsDialog(const reporting::TransactionRow& booking, QWidget* parent)
    : QDialog(parent), own_category_id_(booking.category_id) {
    setObjectName(QStringLiteral("booking_details_dialog"));
    setWindowTitle(QStringLiteral("Buchung"));
    resize(760, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const QString& key : TEXT_FIELDS) {
        // Header and cell text both come from the column table through this index. Every key in
        // TEXT_FIELDS must therefore name an existing column, as the index is used on COLUMNS
        // without a check.
        const int column = cols::column_index(key);
        QLabel* value = text_label(cols::cell_text(booking, column), this);
        value->setObjectName(QStringLiteral("booking_field_") + key);
        form->addRow(cols::COLUMNS[size_t(column)].header, value);
    }

    // A text box instead of a label, so that a long purpose scrolls and does not stretch the form;
    // being read-only, it still allows copying.
    purpose_view = new QPlainTextEdit(booking.purpose.value_or(QString()), this);
    purpose_view->setObjectName(QStringLiteral("booking_purpose_view"));
    purpose_view->setReadOnly(true);
    purpose_view->setMinimumHeight(90);
    form->addRow(QStringLiteral("Verwendungszweck"), purpose_view);

    category_combo = new QComboBox(this);
    category_combo->setObjectName(QStringLiteral("booking_category_combo"));
    for (const reporting::CategoryRow& category : reporting::list_categories_for_combo())
        category_combo->addItem(category.name.value_or(category.path), QVariant::fromValue<qlonglong>(category.id));
    category_combo->setPlaceholderText(CHOOSE_CATEGORY_PLACEHOLDER);
    // Index -1 arises in two ways: the booking has no category, or findData() does not find it
    // because the box does not offer it. Both show the placeholder, and changed_category_id() then
    // reports no change, so a category that is not offered is not lost on OK.
    category_combo->setCurrentIndex(
        booking.category_id ? category_combo->findData(QVariant::fromValue<qlonglong>(*booking.category_id)) : -1);
    const bool split = booking.split_count > 0;
    // More than a visual cue: changed_category_id() tests the enabled state, so a split booking
    // never reports a new category for the whole.
    category_combo->setEnabled(!split);
    if (split) category_combo->setToolTip(QStringLiteral("Die Teilbuchungen tragen die Kategorien."));
    form->addRow(QStringLiteral("Kategorie"), category_combo);

    splits_label = text_label(split_lines(booking.id), this);
    splits_label->setObjectName(QStringLiteral("booking_splits_label"));
    form->addRow(QStringLiteral("Aufteilung"), splits_label);

    import_label = text_label(import_line(booking.import_id), this);
    import_label->setObjectName(QStringLiteral("booking_import_label"));
    form->addRow(QStringLiteral("Import"), import_label);
    layout->addLayout(form, 1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("booking_details_buttons"));
    widgets::localize_dialog_buttons(button_box);
    // The action role neither accepts nor rejects the dialog, so a click triggers only
    // rule_requested.
    rule_button =
        button_box->addButton(QStringLiteral("Regel aus dieser Buchung erstellen…"), QDialogButtonBox::ActionRole);
    rule_button->setObjectName(QStringLiteral("booking_rule_button"));
    connect(rule_button, &QPushButton::clicked, this, &BookingDetailsDialog::rule_requested);
    connect(button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

// Empty means leave the category alone. For a booking in category 4, keeping 4 gives nothing and
// picking 9 gives 9; for one without a category, picking 4 gives 4.
std::optional<qint64> BookingDetailsDialog::changed_category_id() const {
    if (!category_combo->isEnabled() || category_combo->currentIndex() < 0) return std::nullopt;
    const qint64 chosen = category_combo->currentData().toLongLong();
    if (own_category_id_ && *own_category_id_ == chosen) return std::nullopt;
    return chosen;
}
