#pragma once
// "Kontostand erfassen…": a balance the user gives for one account, read off a
// bank statement, counted in the cash box, or the balance the records start with.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class AddBalancePointDialog : public QDialog {
    Q_OBJECT
public:
    struct Data {
        QString date;  // ISO
        qint64 cents = 0;
        QString kind;  // kontoauszug, kassensturz, anfangsbestand
        QString note;
    };

    // A cash account offers its count ("Kassensturz") first.
    AddBalancePointDialog(const QString& account_name, bool cash_account, QWidget* parent = nullptr);

    Data get_data() const;

    QLabel* account_label = nullptr;
    QDateEdit* date_edit = nullptr;
    QDoubleSpinBox* amount_spin = nullptr;
    QComboBox* kind_combo = nullptr;
    QLineEdit* note_edit = nullptr;
    QDialogButtonBox* button_box = nullptr;
};
