/*
 * Manages accounts in a table and draws the balance history of the selected one below it. Each
 * action opens a dialog or takes the selection, writes through a service inside
 * guarded_slots::run, and then reloads what changed: the table after account changes, only the
 * chart after a new balance point. The dialog keeps no account list of its own; selected_account
 * takes the id from the table and looks the account up again each time. A failed or cancelled
 * action returns before the reload and leaves the view as it was.
 */
#include "app/ui/dialogs/manage_accounts_dialog.h"

#include "app/balance_service.h"
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/add_balance_point_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/balance_chart.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Translates an account kind's key into its label. A key that is not in the list is shown as it
// is, so the cell does not stay empty.
QString kind_label(const QString& key) {
    for (const auto& kind : account_service::account_kinds()) {
        if (kind.key == key) return kind.label;
    }
    return key;
}

void show_no_selection(QWidget* parent) {
    prompts::information(parent, QStringLiteral("Keine Auswahl"), QStringLiteral("Bitte zuerst ein Konto auswählen."));
}

}  // namespace

ManageAccountsDialog::ManageAccountsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("manageAccountsDialog"));
    setWindowTitle(QStringLiteral("Konten verwalten"));
    resize(900, 680);

    auto* layout = new QVBoxLayout(this);
    auto* info =
        new QLabel(QStringLiteral("Hier verwalten Sie mehrere Konten. Beim Import können Sie ein Konto auswählen; "
                                  "Buchungen und Auswertungen lassen sich danach filtern."),
                   this);
    info->setObjectName(QStringLiteral("manageAccountsInfo"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto* buttons = new QHBoxLayout();
    create_button =
        widgets::style_button(new QPushButton(QStringLiteral("&Konto anlegen"), this), QStringLiteral("success"));
    create_button->setObjectName(QStringLiteral("createAccountButton"));
    edit_button =
        widgets::style_button(new QPushButton(QStringLiteral("&Bearbeiten"), this), QStringLiteral("secondary"));
    edit_button->setObjectName(QStringLiteral("editAccountButton"));
    delete_button = widgets::style_button(new QPushButton(QStringLiteral("&Löschen"), this), QStringLiteral("danger"));
    delete_button->setObjectName(QStringLiteral("deleteAccountButton"));
    buttons->addWidget(create_button);
    buttons->addWidget(edit_button);
    buttons->addWidget(delete_button);
    balance_button = widgets::style_button(new QPushButton(QStringLiteral("Konto&stand erfassen…"), this),
                                           QStringLiteral("secondary"));
    balance_button->setObjectName(QStringLiteral("addBalancePointButton"));
    balance_button->setAccessibleName(QStringLiteral("Kontostand erfassen"));
    balance_button->setToolTip(
        QStringLiteral("Einen Kontostand vom Kontoauszug oder einen gezählten Kassenbestand "
                       "für das gewählte Konto eintragen."));
    buttons->addWidget(balance_button);
    buttons->addStretch();
    layout->addLayout(buttons);

    table = new QTableWidget(0, 6, this);
    table->setObjectName(QStringLiteral("accountsTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IBAN"),
                                      QStringLiteral("BIC"), QStringLiteral("Aktiv"), QStringLiteral("Art")});
    // Whole rows and one at a time: selected_account takes the row of the first selected cell,
    // which is unambiguous only under this setting.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    layout->addWidget(table, 1);

    chart_label = new QLabel(this);
    chart_label->setObjectName(QStringLiteral("balanceChartLabel"));
    chart_label->setTextFormat(Qt::PlainText);
    chart_label->setProperty("sectionTitle", true);
    layout->addWidget(chart_label);
    chart = new BalanceChart(this);
    layout->addWidget(chart, 1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    button_box->setObjectName(QStringLiteral("manageAccountsButtonBox"));
    widgets::localize_dialog_buttons(button_box);
    // The Close button has the reject role, so the dialog ends as rejected even after changes.
    // Callers cannot tell from the result whether something was changed.
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);

    connect(create_button, &QPushButton::clicked, this, &ManageAccountsDialog::create_account);
    connect(edit_button, &QPushButton::clicked, this, &ManageAccountsDialog::edit_account);
    connect(delete_button, &QPushButton::clicked, this, &ManageAccountsDialog::delete_account);
    connect(balance_button, &QPushButton::clicked, this, &ManageAccountsDialog::add_balance_point);
    // Connected before the first refresh, so each later change of the selection redraws the chart.
    connect(table, &QTableWidget::itemSelectionChanged, this, &ManageAccountsDialog::refresh_chart);

    // Must stay last: it fills the table and then writes to chart_label and chart, which all have
    // to exist.
    refresh();
}

// Reloads all rows from the service. Clearing the contents also drops the selection, so after
// creating, editing or deleting an account none is selected and the chart area asks for one.
void ManageAccountsDialog::refresh() {
    const auto accounts = account_service::list_accounts(true);
    table->clearContents();
    table->setRowCount(int(accounts.size()));
    int row = 0;
    for (const auto& account : accounts) {
        // The order must match the header labels, and the id must stay in column 0 as plain
        // digits, because selected_account parses it from there.
        const QStringList cells{QString::number(account.id),
                                account.name,
                                account.iban.value_or(QString()),
                                account.bic.value_or(QString()),
                                account.active != 0 ? QStringLiteral("ja") : QStringLiteral("nein"),
                                kind_label(account.kind)};
        for (int column = 0; column < cells.size(); ++column) {
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
        ++row;
    }
    table->resizeColumnsToContents();
    // Called directly because the selection signal is not enough: if nothing was selected before,
    // as on the first run, clearing changes no selection and sends nothing.
    refresh_chart();
}

// Draws the selected account's history, or an empty chart with a hint when none is selected.
void ManageAccountsDialog::refresh_chart() {
    const auto account = selected_account();
    if (!account) {
        chart_label->setText(QStringLiteral("Kontostand im Zeitverlauf: bitte ein Konto auswählen."));
        chart->set_data({});
        return;
    }
    chart_label->setText(QStringLiteral("Kontostand im Zeitverlauf: ") + account->name);
    BalanceChartData data;
    // After a failed read the data is reset to empty, so the chart does not go on showing another
    // account's curve under the new name.
    if (!guarded_slots::run(this, QStringLiteral("Kontostand lesen"), [&] { data = balance_chart_data(account->id); }))
        data = {};
    chart->set_data(std::move(data));
}

void ManageAccountsDialog::add_balance_point() {
    const auto account = selected_account();
    if (!account) {
        show_no_selection(this);
        return;
    }
    // Compares the stored key, not the label from kind_label, so a change to the displayed wording
    // does not affect it.
    AddBalancePointDialog dialog(account->name, account->kind == QLatin1String("kasse"), this);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const auto data = dialog.get_data();
    // The account is a copy held by this method, so its id stays valid while the dialog is open,
    // whatever happens to the table.
    if (!guarded_slots::run(this, QStringLiteral("Kontostand erfassen"), [&] {
            balance_service::add_balance_point(account->id, data.date, data.cents, data.kind, data.note);
        }))
        return;
    // The table shows no balances, so only the chart is redrawn. A full refresh would also lose
    // the selection, and with it the chart the user wants to see.
    refresh_chart();
}

// Gives the account as the service has it now, not as the table shows it. The result is none if
// nothing is selected, the id cell is missing or not a number, or the account is gone since the
// table was filled; callers must handle that case.
std::optional<account_service::Account> ManageAccountsDialog::selected_account() const {
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    const QTableWidgetItem* id_item = table->item(selected.first()->row(), 0);
    if (!id_item) return std::nullopt;
    bool ok = false;
    const qint64 id = id_item->text().toLongLong(&ok);
    if (!ok) return std::nullopt;
    for (const auto& account : account_service::list_accounts(true)) {
        if (account.id == id) return account;
    }
    return std::nullopt;
}

// The only action here that needs no selection.
void ManageAccountsDialog::create_account() {
    AddAccountDialog dialog(this);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const auto data = dialog.get_data();
    if (!guarded_slots::run(this, QStringLiteral("Konto anlegen"), [&] {
            account_service::create_account(data.name, data.iban, data.bic, data.note, data.active, data.kind);
        }))
        return;
    refresh();
}

void ManageAccountsDialog::edit_account() {
    const auto account = selected_account();
    if (!account) {
        show_no_selection(this);
        return;
    }
    // Given the account, unlike when creating one; the id for the writes below comes from this
    // account, not from the dialog's data.
    AddAccountDialog dialog(this, account);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    const auto data = dialog.get_data();
    if (!guarded_slots::run(this, QStringLiteral("Konto bearbeiten"), [&] {
            account_service::update_account(account->id, data.name, data.iban, data.bic, data.note, data.active);
            // The kind has its own call because update_account does not take it. Both writes share
            // one guarded run, and the table is reloaded only if that run succeeds.
            account_service::set_account_kind(account->id, data.kind);
        }))
        return;
    refresh();
}

void ManageAccountsDialog::delete_account() {
    const auto account = selected_account();
    if (!account) {
        show_no_selection(this);
        return;
    }
    // Declared outside the lambda so the service's answer is still there after the run.
    std::pair<bool, QString> deleted;
    if (!guarded_slots::run(this, QStringLiteral("Konto löschen"),
                            [&] { deleted = account_service::delete_account(account->id); }))
        return;
    const auto& [ok, message] = deleted;
    // A second kind of failure: the run succeeded, but the service declined to delete and gives
    // its reason in the message. The account still exists, so the table and selection stay.
    if (!ok) {
        prompts::warning(this, QStringLiteral("Löschen nicht möglich"), message);
        return;
    }
    refresh();
}
