#pragma once
// The account management dialog: the list of all accounts with create, edit
// and delete. Deleting asks nothing; the service refuses a used account.
// Below the list, the selected account's balance over time; a balance the
// user reads off a statement or counts is entered here.
#include "app/account_service.h"

#include <QDialog>

#include <optional>

class BalanceChart;
class QDialogButtonBox;
class QLabel;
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
    // "Kontostand erfassen…" for the selected account.
    void add_balance_point();
    // The selected account's balance over time.
    void refresh_chart();

    QTableWidget* table = nullptr;
    QPushButton* create_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* balance_button = nullptr;
    QLabel* chart_label = nullptr;
    BalanceChart* chart = nullptr;
    QDialogButtonBox* button_box = nullptr;
};
