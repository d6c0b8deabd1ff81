#pragma once
// Splits one booking over several categories: one row per part with a
// category, an amount and a note. OK only when the parts add up to the
// booking's amount to the cent.
#include "app/reporting/transaction_rows.h"
#include "app/transaction_edit_service.h"

#include <QDialog>

#include <optional>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

class SplitTransactionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SplitTransactionDialog(const reporting::TransactionRow& transaction, QWidget* parent = nullptr);

    // Appends a row; the preset gives its category, amount and note. Without one,
    // the row starts with the amount not yet split.
    void add_row(const std::optional<transaction_edit_service::SplitPart>& preset = std::nullopt);
    // Removes the current row, or the last one when there is none.
    void remove_row();
    std::vector<transaction_edit_service::SplitPart> get_rows() const;

    void _update_total();
    void _validate();

    QLabel* info_label = nullptr;
    QLabel* hint_label = nullptr;
    QTableWidget* parts_table = nullptr;
    QPushButton* add_row_button = nullptr;
    QPushButton* remove_row_button = nullptr;
    QLabel* total_label = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    double split_total() const;
    // The booking's amount less the parts so far, in cents.
    double rest_amount() const;
    double amount_ = 0.0;
    // The booking's own category: each new row starts with it; none when the booking has none.
    std::optional<qint64> own_category_id_;
};

// "1.234,50" style number with two decimals, for the dialog's labels.
QString split_amount_text(double value);
