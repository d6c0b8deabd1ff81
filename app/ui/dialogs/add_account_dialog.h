#pragma once
// Creates or edits one account. The name must not be blank; IBAN and BIC are
// taken as typed. The kind tells a cash account, which has no bank file, from the others.
#include "app/account_service.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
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
        QString kind = QStringLiteral("giro");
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
    QComboBox* kind_combo = nullptr;  // the account kinds by label; data is the stored key
    QCheckBox* active_check = nullptr;
    QDialogButtonBox* button_box = nullptr;
};
