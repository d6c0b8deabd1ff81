#pragma once
// One booking opened from the bookings table: every stored field, the whole
// purpose, its split parts and its import, with its category changeable and
// a way to a rule for its party.
#include "app/reporting/transaction_rows.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class BookingDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookingDetailsDialog(const reporting::TransactionRow& booking, QWidget* parent = nullptr);

    // The category chosen when it differs from the booking's; none otherwise.
    std::optional<qint64> changed_category_id() const;

    QPlainTextEdit* purpose_view = nullptr;
    QComboBox* category_combo = nullptr;  // disabled for a split booking: its parts carry the categories
    QLabel* splits_label = nullptr;
    QLabel* import_label = nullptr;
    QPushButton* rule_button = nullptr;
    QDialogButtonBox* button_box = nullptr;

signals:
    // "Regel aus dieser Buchung erstellen…" was pressed.
    void rule_requested();

private:
    std::optional<qint64> own_category_id_;
};
