#pragma once
// The bookings behind the bookings table. Cells are formatted when the view
// asks for them, so a refresh of many bookings costs the query and one sort,
// not a table item per cell.
#include "app/reporting/transaction_rows.h"

#include <QAbstractTableModel>

#include <vector>

class TransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `rows` in the given order; the view sorts them afterwards.
    void set_rows(std::vector<reporting::TransactionRow> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display text, the hidden sort key (Qt::UserRole) and the alignment of amounts.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Stable, by the column's sort key; equal keys keep their current order,
    // in both directions. Selected rows stay selected.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const reporting::TransactionRow& transaction(int row) const;
    qint64 transaction_id(int row) const;

private:
    std::vector<reporting::TransactionRow> rows_;
    std::vector<int> order_;  // shown row -> index into rows_
};
