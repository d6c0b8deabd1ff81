#pragma once
// The bookings behind the bookings table. Cells are formatted when the view
// asks for them, so a refresh of many bookings costs the query and one sort,
// not a table item per cell.
#include "app/reporting/transaction_rows.h"

#include <QAbstractTableModel>
#include <QHash>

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
    // The listed booking with this id; null when it is not listed.
    const reporting::TransactionRow* find(qint64 id) const;

    // After an edit: each given booking replaces the listed one of the same id
    // where it is shown (a booking not listed is ignored). The rows keep their
    // place, so the edited bookings stay in view; the next sort or refresh
    // orders them anew.
    void update_rows(std::vector<reporting::TransactionRow> fresh);
    // Takes the bookings with these ids out of the list; the others keep their order.
    void remove_ids(const std::vector<qint64>& ids);

    // The sum of the listed amounts, rounded to cents.
    double total_amount() const;

private:
    // Index into rows_ by booking id, built when first needed.
    const QHash<qint64, int>& index_by_id() const;
    // The shown row of each stored row.
    std::vector<int> shown_row_of() const;

    // The sort keys of one column, one per stored row: kept for the next sort
    // by the same column (the other direction, a second click) until the rows change.
    struct SortKeys {
        int column = -1;  // -1: none built
        std::vector<qint64> integers;
        std::vector<double> reals;
        std::vector<quint32> ranks;  // texts: position among the distinct keys in ascending order
        quint32 rank_count = 0;
    };
    const SortKeys& sort_keys(int column);
    void rows_changed();

    std::vector<reporting::TransactionRow> rows_;
    std::vector<int> order_;  // shown row -> index into rows_
    SortKeys sort_keys_;
    mutable QHash<qint64, int> index_by_id_;
    mutable bool index_valid_ = false;
};
