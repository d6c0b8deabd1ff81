#pragma once
// The account management dialog: the list of all accounts with create, edit
// and delete. Deleting asks nothing; the service refuses a used account.
#include "app/account_service.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QPushButton;
class QTableWidget;

class ManageAccountsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ManageAccountsDialog(QWidget* parent = nullptr);

    void refresh();
    // The account of the first selected cell, read afresh; absent without selection.
    std::optional<account_service::Account> selected_account() const;

    void create_account();
    void edit_account();
    void delete_account();

    QTableWidget* table = nullptr;
    QPushButton* create_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QDialogButtonBox* button_box = nullptr;
};
