#pragma once
// Creates or edits one account. The name must not be blank; IBAN and BIC are
// taken as typed.
#include "app/account_service.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

class AddAccountDialog : public QDialog {
    Q_OBJECT
public:
    struct Data {
        QString name;
        QString iban;
        QString bic;
        QString note;
        int active = 1;
    };

    // With an account the dialog edits it ("Konto bearbeiten"), without one it creates one.
    explicit AddAccountDialog(QWidget* parent = nullptr,
                              const std::optional<account_service::Account>& initial_data = std::nullopt);

    Data get_data() const;
    void accept() override;

    QLineEdit* name_edit = nullptr;
    QLineEdit* iban_edit = nullptr;
    QLineEdit* bic_edit = nullptr;
    QLineEdit* note_edit = nullptr;
    QCheckBox* active_check = nullptr;
    QDialogButtonBox* button_box = nullptr;
};
