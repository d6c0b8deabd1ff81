#include "app/ui/main_window/transactions_model.h"

#include "app/ui/main_window/transactions_columns.h"
#include "app/text.h"
#include "app/ui/main_window/widgets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace cols = transactions_columns;

namespace {

template <typename Key, typename Less>
void stable_sort_by(std::vector<int>& order, const std::vector<Key>& keys, Qt::SortOrder direction, Less less) {
    if (direction == Qt::AscendingOrder) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys[size_t(a)], keys[size_t(b)]); });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys[size_t(b)], keys[size_t(a)]); });
    }
}

template <typename Key, typename Convert>
std::vector<Key> typed(const std::vector<QVariant>& keys, Convert convert) {
    std::vector<Key> out;
    out.reserve(keys.size());
    for (const QVariant& key : keys) out.push_back(convert(key));
    return out;
}

// Stable, by widgets::sort_key_less. A column's keys are all of one kind, and
// keys of one kind compare as that function compares them; typed copies only
// save its type checks and copies in every comparison (a sort of 100,000 texts
// took over a second).
void sort_order(std::vector<int>& order, const std::vector<QVariant>& keys, Qt::SortOrder direction) {
    auto all_of_type = [&](std::initializer_list<int> types) {
        return std::all_of(keys.begin(), keys.end(), [&](const QVariant& key) {
            return std::find(types.begin(), types.end(), key.typeId()) != types.end();
        });
    };
    if (all_of_type({QMetaType::Int, QMetaType::LongLong})) {
        stable_sort_by(order, typed<qint64>(keys, [](const QVariant& k) { return k.toLongLong(); }), direction,
                       std::less<qint64>());
    } else if (all_of_type({QMetaType::Double})) {
        stable_sort_by(order, typed<double>(keys, [](const QVariant& k) { return k.toDouble(); }), direction,
                       std::less<double>());
    } else if (all_of_type({QMetaType::QString})) {
        stable_sort_by(order, typed<QString>(keys, [](const QVariant& k) { return k.toString(); }), direction,
                       [](const QString& a, const QString& b) { return text::compare_code_points(a, b) < 0; });
    } else {
        stable_sort_by(order, keys, direction, widgets::sort_key_less);
    }
}

}  // namespace

void TransactionsModel::set_rows(std::vector<reporting::TransactionRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    index_by_id_.clear();
    index_valid_ = false;
    endResetModel();
}

const QHash<qint64, int>& TransactionsModel::index_by_id() const {
    if (!index_valid_) {
        index_by_id_.clear();
        index_by_id_.reserve(qsizetype(rows_.size()));
        for (size_t i = 0; i < rows_.size(); ++i) index_by_id_.insert(rows_[i].id, int(i));
        index_valid_ = true;
    }
    return index_by_id_;
}

std::vector<int> TransactionsModel::shown_row_of() const {
    std::vector<int> shown(rows_.size(), -1);
    for (size_t row = 0; row < order_.size(); ++row) shown[size_t(order_[row])] = int(row);
    return shown;
}

const reporting::TransactionRow* TransactionsModel::find(qint64 id) const {
    const auto it = index_by_id().constFind(id);
    return it == index_by_id().constEnd() ? nullptr : &rows_[size_t(*it)];
}

void TransactionsModel::update_rows(std::vector<reporting::TransactionRow> fresh) {
    if (fresh.empty()) return;
    const QHash<qint64, int>& by_id = index_by_id();
    std::vector<int> changed;
    for (reporting::TransactionRow& row : fresh) {
        const auto it = by_id.constFind(row.id);
        if (it == by_id.constEnd()) continue;
        rows_[size_t(*it)] = std::move(row);
        changed.push_back(*it);
    }
    if (changed.empty()) return;
    const std::vector<int> shown = shown_row_of();
    std::vector<int> rows;
    rows.reserve(changed.size());
    for (const int stored : changed) rows.push_back(shown[size_t(stored)]);
    std::sort(rows.begin(), rows.end());
    // One signal per run of adjacent rows: a thousand edited rows in a block are one repaint.
    const int last_column = columnCount() - 1;
    for (size_t start = 0; start < rows.size();) {
        size_t end = start;
        while (end + 1 < rows.size() && rows[end + 1] <= rows[end] + 1) ++end;
        emit dataChanged(index(rows[start], 0), index(rows[end], last_column));
        start = end + 1;
    }
}

void TransactionsModel::remove_ids(const std::vector<qint64>& ids) {
    const QHash<qint64, int>& by_id = index_by_id();
    std::vector<char> gone(rows_.size(), 0);
    bool any = false;
    for (const qint64 id : ids) {
        const auto it = by_id.constFind(id);
        if (it == by_id.constEnd()) continue;
        gone[size_t(*it)] = 1;
        any = true;
    }
    if (!any) return;
    // From the bottom up, one block of adjacent shown rows at a time, so
    // that the rows above a block keep their numbers while it goes.
    for (int row = int(order_.size()) - 1; row >= 0;) {
        if (!gone[size_t(order_[size_t(row)])]) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && gone[size_t(order_[size_t(first - 1)])]) --first;
        beginRemoveRows(QModelIndex(), first, row);
        order_.erase(order_.begin() + first, order_.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Compact the stored rows; the shown rows do not change.
    std::vector<int> new_index(rows_.size(), -1);
    std::vector<reporting::TransactionRow> kept;
    kept.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (gone[i]) continue;
        new_index[i] = int(kept.size());
        kept.push_back(std::move(rows_[i]));
    }
    rows_ = std::move(kept);
    for (int& stored : order_) stored = new_index[size_t(stored)];
    index_by_id_.clear();
    index_valid_ = false;
}

double TransactionsModel::total_amount() const {
    // Whole cents add up exactly; a sum of many doubles would drift.
    qint64 cents = 0;
    for (const reporting::TransactionRow& row : rows_) cents += std::llround(row.amount * 100.0);
    return double(cents) / 100.0;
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
    sort_order(sorted, keys, order);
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
