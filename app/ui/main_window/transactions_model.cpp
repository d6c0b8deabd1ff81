#include "app/ui/main_window/transactions_model.h"

#include "app/ui/main_window/transactions_columns.h"
#include "app/ui/main_window/widgets.h"

#include <algorithm>
#include <numeric>

namespace cols = transactions_columns;

void TransactionsModel::set_rows(std::vector<reporting::TransactionRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

int TransactionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int TransactionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols::column_count();
}

const reporting::TransactionRow& TransactionsModel::transaction(int row) const {
    return rows_[size_t(order_[size_t(row)])];
}

qint64 TransactionsModel::transaction_id(int row) const { return transaction(row).id; }

QVariant TransactionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return cols::cell_text(transaction(index.row()), index.column());
    case Qt::UserRole:
        return cols::sort_key(transaction(index.row()), index.column());
    case Qt::TextAlignmentRole:
        if (cols::align_right(index.column())) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= cols::column_count()) return {};
    return cols::COLUMNS[size_t(section)].header;
}

void TransactionsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= cols::column_count() || order_.empty()) return;
    // One key per booking, each distinct text folded once.
    cols::TextCache cache;
    std::vector<QVariant> keys(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) keys[i] = cols::sort_key(rows_[i], column, &cache);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> sorted = order_;
    if (order == Qt::AscendingOrder) {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](int left, int right) { return widgets::sort_key_less(keys[size_t(left)], keys[size_t(right)]); });
    } else {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](int left, int right) { return widgets::sort_key_less(keys[size_t(right)], keys[size_t(left)]); });
    }
    // Move the view's persistent indexes (selection, current cell) with their bookings.
    std::vector<int> new_row_of(rows_.size());
    for (size_t shown = 0; shown < sorted.size(); ++shown) new_row_of[size_t(sorted[shown])] = int(shown);
    const QModelIndexList old_indexes = persistentIndexList();
    QModelIndexList new_indexes;
    new_indexes.reserve(old_indexes.size());
    for (const QModelIndex& old_index : old_indexes) {
        const int booking = order_[size_t(old_index.row())];
        new_indexes << index(new_row_of[size_t(booking)], old_index.column());
    }
    order_ = std::move(sorted);
    changePersistentIndexList(old_indexes, new_indexes);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
