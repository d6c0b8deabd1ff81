/*
 * Shows the stored import runs in a sortable table above a balance panel and deletes selected runs
 * together with their bookings. refresh() reads the runs from import_service and rebuilds the
 * table, and the table then serves as the model: ids, file names and booking counts are read back
 * from its cells. The button and the context menu both end in delete_selected_imports(), which
 * asks, deletes under guarded_slots and then calls the owner's refresh callback. That callback has
 * to bring about the next refresh() here, because the deletion does not touch the table itself.
 */
#include "app/ui/main_window/imports_tab.h"

#include "app/formatting.h"
#include "app/import_service.h"
#include "app/text.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/balance_checks_panel.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/widgets.h"
#include "app/transfer_service.h"
#include "app/ui/prompts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The values are the column indexes of the table, so their order must match the header labels set
// in the constructor. COLUMN_COUNT stays last because it gives the number of columns, here 8.
enum Column { ID, IMPORTED_AT, ACCOUNT, FILE_NAME, ROW_COUNT, IMPORTED, DUPLICATES, TRANSACTIONS, COLUMN_COUNT };

const QString DELETE_TEXT = QStringLiteral("Ausgewählte Importe löschen");
constexpr int PREVIEW_NAME_COUNT = 5;

}  // namespace

// Builds the widgets first, then the connections, and fills the table last. With fill_now false
// the table stays empty until someone calls refresh().
ImportsTab::ImportsTab(std::function<void()> refresh_all, QWidget* parent, bool fill_now)
    : QWidget(parent), refresh_all_(std::move(refresh_all)) {
    setObjectName(QStringLiteral("importsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* hint = new QLabel(
        QStringLiteral("Hier sehen Sie alle bisherigen Importe (CSV, Excel, camt, MT940). Einzelne oder mehrere "
                       "Importe können zusammen mit ihren Buchungen gelöscht werden."),
        this);
    hint->setObjectName(QStringLiteral("importsHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout();
    refresh_button = widgets::style_button(new QPushButton(QStringLiteral("Liste aktualisieren"), this),
                                           QStringLiteral("secondary"));
    refresh_button->setObjectName(QStringLiteral("importsRefreshButton"));
    help_button = create_help_button(this, QStringLiteral("imports_basic"));
    delete_button = widgets::style_button(new QPushButton(DELETE_TEXT, this), QStringLiteral("danger"));
    delete_button->setObjectName(QStringLiteral("importsDeleteButton"));
    buttons->addWidget(refresh_button);
    buttons->addWidget(help_button);
    buttons->addWidget(delete_button);
    buttons->addStretch();
    layout->addLayout(buttons);

    table = new QTableWidget(0, COLUMN_COUNT, this);
    table->setObjectName(QStringLiteral("importsTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Importzeitpunkt"), QStringLiteral("Konto"),
                                      QStringLiteral("Dateiname"), QStringLiteral("Zeilen der Datei"),
                                      QStringLiteral("Importiert"), QStringLiteral("Dubletten"),
                                      QStringLiteral("Buchungen aktuell")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setMinimumHeight(140);
    widgets::configure_table(table, false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Newest run first until the user picks another order.
    table->horizontalHeader()->setSortIndicator(ID, Qt::DescendingOrder);
    // Turning sorting on sorts at once by the header's current indicator, so the indicator must be
    // set before this line.
    table->setSortingEnabled(true);
    // Takes the member, since the parameter of the same purpose was moved from in the initialiser
    // list and may be empty by now.
    balance_panel = new BalanceChecksPanel(refresh_all_, this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("importsSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(table);
    splitter->addWidget(balance_panel);
    // Extra height is shared 3 to 2 between the table and the balance panel.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    context_menu = new QMenu(this);
    context_menu->setObjectName(QStringLiteral("importsContextMenu"));
    delete_action = context_menu->addAction(DELETE_TEXT);
    delete_action->setObjectName(QStringLiteral("importsDeleteAction"));

    connect(refresh_button, &QPushButton::clicked, this, &ImportsTab::refresh);
    connect(delete_button, &QPushButton::clicked, this, &ImportsTab::delete_selected_imports);
    widgets::delete_key_presses(table, delete_button);
    connect(delete_action, &QAction::triggered, this, &ImportsTab::delete_selected_imports);
    connect(table, &QTableWidget::customContextMenuRequested, this, &ImportsTab::show_context_menu);

    if (fill_now) refresh();
}

// Rebuilds all rows from the database and then refreshes the balance panel, so both halves show
// the same state. Sorting has to be off while cells are set: otherwise a row could move as soon as
// its sort column is filled, and the remaining cells would land in another row.
void ImportsTab::refresh() {
    const database::Rows imports = import_service::list_imports();
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(imports.size()));
    int row = 0;
    for (const auto& record : imports) {
        const QString imported_at = record.value(QStringLiteral("imported_at")).toString();
        const QString account = record.value(QStringLiteral("account_name")).toString();
        const QString file_name = record.value(QStringLiteral("file_name")).toString();
        // Hands over plain digits as text plus the number itself. The text must stay without group
        // separators, because the selection and the deletion parse it back with toLongLong(),
        // which would turn "1.234" into 0.
        auto number = [&](const QString& column) {
            const qint64 value = record.value(column).toLongLong();
            return widgets::make_table_item(QString::number(value), value);
        };
        table->setItem(row, ID, number(QStringLiteral("id")));
        table->setItem(row, IMPORTED_AT,
                       widgets::make_table_item(formatting::format_datetime_display(imported_at), imported_at));
        table->setItem(row, ACCOUNT, widgets::make_table_item(account, text::case_fold(account)));
        table->setItem(row, FILE_NAME, widgets::make_table_item(file_name, text::case_fold(file_name)));
        table->setItem(row, ROW_COUNT, number(QStringLiteral("row_count")));
        table->setItem(row, IMPORTED, number(QStringLiteral("imported_count")));
        table->setItem(row, DUPLICATES, number(QStringLiteral("duplicate_count")));
        table->setItem(row, TRANSACTIONS, number(QStringLiteral("transaction_count")));
        ++row;
    }
    table->resizeColumnsToContents();
    // Sorts the new rows by the order the header still shows, so a user's choice survives the
    // refresh.
    table->setSortingEnabled(true);
    balance_panel->refresh();
}

// selectedItems() lists cells, not rows: two full rows give 16 items. The set reduces them to 2
// row numbers, and the sort is needed because a QSet has no defined order.
QList<int> ImportsTab::selected_rows() const {
    QSet<int> rows;
    for (const QTableWidgetItem* item : table->selectedItems()) rows.insert(item->row());
    QList<int> ordered(rows.begin(), rows.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

QList<qint64> ImportsTab::selected_import_ids() const {
    QList<qint64> ids;
    for (int row : selected_rows()) {
        if (const QTableWidgetItem* item = table->item(row, ID)) ids << item->text().toLongLong();
    }
    return ids;
}

// A right click on an unselected row selects just that row, while a click inside a selection of
// several rows keeps it. Below the last row the index is invalid and the existing selection stays
// in force.
void ImportsTab::show_context_menu(const QPoint& pos) {
    const QModelIndex index = table->indexAt(pos);
    if (index.isValid() && !table->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        table->clearSelection();
        table->selectRow(index.row());
    }
    if (selected_rows().isEmpty()) return;
    context_menu->popup(table->viewport()->mapToGlobal(pos));
}

// Collects ids, names and counts before asking, since the refresh after the deletion replaces the
// cells. The booking count in the question comes from the table as last filled; the closing
// message uses the numbers returned by the service.
void ImportsTab::delete_selected_imports() {
    const QList<int> rows = selected_rows();
    if (rows.isEmpty()) {
        prompts::information(this, QStringLiteral("Keine Auswahl"),
                             QStringLiteral("Bitte zuerst mindestens einen Import auswählen."));
        return;
    }
    QList<qint64> ids;
    QStringList names;
    qint64 total_transactions = 0;
    for (int row : rows) {
        if (const QTableWidgetItem* item = table->item(row, ID)) ids << item->text().toLongLong();
        if (const QTableWidgetItem* item = table->item(row, FILE_NAME)) names << item->text();
        if (const QTableWidgetItem* item = table->item(row, TRANSACTIONS)) {
            bool ok = false;
            const qint64 count = item->text().toLongLong(&ok);
            if (ok) total_transactions += count;
        }
    }
    QString preview_names = names.mid(0, PREVIEW_NAME_COUNT).join(QStringLiteral(", "));
    // With 7 rows selected the question names the first 5 files and ends in ", ...".
    if (rows.size() > PREVIEW_NAME_COUNT) preview_names += QStringLiteral(", ...");
    // One arg() call with three strings replaces the markers in a single pass, so a file name
    // containing "%3" is left as it is.
    const QString question = QStringLiteral(
                                 "Sollen %1 Import(e) wirklich gelöscht werden?\n\nDateien: %2\n"
                                 "Zu löschende Buchungen: %3")
                                 .arg(QString::number(rows.size()), preview_names, QString::number(total_transactions));
    if (prompts::question(this, QStringLiteral("Importe löschen?"), question, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    std::pair<int, int> deleted;
    int dissolved = 0;
    // On a false result the method ends here, without a refresh or a success message.
    if (!guarded_slots::run(this, {QStringLiteral("Importe löschen"), QStringLiteral("Importe nicht gelöscht")},
                            [&] { deleted = import_service::delete_imports(ids, &dissolved); }))
        return;
    const auto [deleted_imports, deleted_transactions] = deleted;
    // Runs before the message box, so the table behind it no longer lists the deleted runs.
    if (refresh_all_) refresh_all_();
    QString done = QStringLiteral("Gelöschte Importe: %1\nGelöschte Buchungen: %2")
                       .arg(QString::number(deleted_imports), QString::number(deleted_transactions));
    // The count starts at 0 and is filled through the pointer given to delete_imports(); at 0 the
    // extra line is left out.
    if (dissolved > 0) done += QLatin1Char('\n') + transfer_service::dissolved_message(dissolved);
    prompts::information(this, QStringLiteral("Importe gelöscht"), done);
}
