#include "app/ui/main_window/transactions_model.h"

#include "app/slices.h"
#include "app/ui/main_window/text_ranks.h"
#include "app/ui/main_window/transactions_columns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <span>

namespace cols = transactions_columns;

namespace {

// Order-preserving unsigned images of the sort keys, for a radix sort.
quint64 radix_key(qint64 value) { return quint64(value) ^ (quint64(1) << 63); }
quint64 radix_key(double value) {
    // -0.0 and 0.0 compare equal and must keep their order among each other.
    if (value == 0.0) value = 0.0;
    const auto bits = std::bit_cast<quint64>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
}

// Stable LSD radix sort by key, 16 bits a pass; a pass where every key has the
// same digit is skipped. Equal keys keep their current order in both directions,
// as a stable sort does.
template <typename Key>
void stable_sort_by(std::vector<int>& order, const std::vector<Key>& keys, Qt::SortOrder direction) {
    constexpr int DIGIT_BITS = 16;
    constexpr size_t BUCKETS = size_t(1) << DIGIT_BITS;
    constexpr int PASSES = 64 / DIGIT_BITS;
    if (order.size() < 2) return;
    const bool ascending = direction == Qt::AscendingOrder;
    std::vector<std::pair<quint64, int>> items(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const quint64 key = radix_key(keys[size_t(order[i])]);
        items[i] = {ascending ? key : ~key, order[i]};
    }
    std::vector<size_t> counts(BUCKETS * PASSES, 0);
    for (const auto& item : items) {
        for (int pass = 0; pass < PASSES; ++pass) {
            ++counts[size_t(pass) * BUCKETS + ((item.first >> (pass * DIGIT_BITS)) & (BUCKETS - 1))];
        }
    }
    std::vector<std::pair<quint64, int>> moved(items.size());
    for (int pass = 0; pass < PASSES; ++pass) {
        size_t* count = counts.data() + size_t(pass) * BUCKETS;
        const int shift = pass * DIGIT_BITS;
        if (count[(items.front().first >> shift) & (BUCKETS - 1)] == items.size()) continue;
        size_t start = 0;
        for (size_t bucket = 0; bucket < BUCKETS; ++bucket) {
            const size_t here = count[bucket];
            count[bucket] = start;
            start += here;
        }
        for (const auto& item : items) moved[count[(item.first >> shift) & (BUCKETS - 1)]++] = item;
        items.swap(moved);
    }
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].second;
}

// True when a stable sort in `direction` would leave `order` as it is:
// no row has a key that belongs before the one above it.
template <typename Key>
bool in_sorted_order(const std::vector<int>& order, const std::vector<Key>& keys, Qt::SortOrder direction) {
    for (size_t i = 1; i < order.size(); ++i) {
        const Key& above = keys[size_t(order[i - 1])];
        const Key& below = keys[size_t(order[i])];
        if (direction == Qt::AscendingOrder ? below < above : above < below) return false;
    }
    return true;
}

// Stable counting sort by rank: equal ranks keep their current order in both directions.
void stable_sort_by_rank(std::vector<int>& order, const std::vector<quint32>& ranks, quint32 rank_count,
                         Qt::SortOrder direction) {
    const bool ascending = direction == Qt::AscendingOrder;
    std::vector<size_t> start(size_t(rank_count) + 1, 0);
    for (const int stored : order) {
        const quint32 rank = ranks[size_t(stored)];
        ++start[size_t(ascending ? rank : rank_count - 1 - rank) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> sorted(order.size());
    for (const int stored : order) {
        const quint32 rank = ranks[size_t(stored)];
        sorted[start[size_t(ascending ? rank : rank_count - 1 - rank)]++] = stored;
    }
    order = std::move(sorted);
}

// Rows read at once around the one the view asks for: about a screen or two.
constexpr int ROWS_PER_READ = 256;
// Rows kept read; beyond them the cache starts afresh (a few MB).
constexpr size_t MAX_READ_ROWS = 8192;

bool is_id_column(int column) { return cols::COLUMNS[size_t(column)].key == QLatin1String("id"); }

qint64 cents_of(double amount) { return std::llround(amount * 100.0); }

}  // namespace

void TransactionsModel::rows_changed() {
    index_valid_ = false;
    shown_of_stored_.clear();
    sort_keys_ = SortKeys();
}

const TransactionsModel::SortKeys& TransactionsModel::sort_keys(int column) {
    if (sort_keys_.column == column) return sort_keys_;
    SortKeys keys;
    keys.column = column;
    if (is_id_column(column)) {
        keys.integers = ids_;
        sort_keys_ = std::move(keys);
        return sort_keys_;
    }
    const cols::SortKind kind = cols::sort_kind(column);
    const bool by_text = kind == cols::SortKind::text || kind == cols::SortKind::folded_text;
    const size_t count = ids_.size();
    // The values as read, one list per reading slice: each is filled by one thread in
    // the order it reads, and the keys are put in place afterwards. A cache line of its
    // own: the threads write their lists' ends on every booking.
    struct alignas(64) Read {
        std::vector<int> stored;
        std::vector<qint64> integers;
        std::vector<double> reals;
        std::vector<QString> texts;
        void take(int at, const reporting::TransactionRow& row, int column, cols::SortKind kind) {
            stored.push_back(at);
            if (kind == cols::SortKind::integer) integers.push_back(cols::sort_integer(row, column));
            if (kind == cols::SortKind::real) reals.push_back(cols::sort_real(row, column));
            if (kind == cols::SortKind::text || kind == cols::SortKind::folded_text)
                texts.push_back(cols::sort_text(row, column));
        }
    };
    std::vector<Read> read;
    if (!listing_) {
        read.resize(1);
        for (size_t stored = 0; stored < count; ++stored) read[0].take(int(stored), held_[stored], column, kind);
    } else {
        build_index();  // here: the visit's threads only read it
        reporting::visit_transaction_field_in_slices(
            *listing_, cols::COLUMNS[size_t(column)].key, [&](size_t slices) { read.resize(slices); },
            [&](size_t slice, const reporting::TransactionRow& row) {
                const int stored = stored_of(row.id);
                if (stored >= 0) read[slice].take(stored, row, column, kind);
            });
        // Listed but no longer in the filter (an edit moved them out): read by id. A booking
        // that is gone keeps the key of an empty row.
        std::vector<char> seen(count, 0);
        for (const Read& slice : read) {
            for (const int stored : slice.stored) seen[size_t(stored)] = 1;
        }
        std::vector<qint64> unseen;
        for (size_t stored = 0; stored < count; ++stored) {
            if (!seen[stored]) unseen.push_back(ids_[stored]);
        }
        if (!unseen.empty()) {
            Read& by_id = read.emplace_back();
            for (const reporting::TransactionRow& row : reporting::list_transactions_by_ids(unseen)) {
                const int stored = stored_of(row.id);
                if (stored < 0 || seen[size_t(stored)]) continue;
                seen[size_t(stored)] = 1;
                by_id.take(stored, row, column, kind);
            }
            const reporting::TransactionRow empty_row;
            for (size_t stored = 0; stored < count; ++stored) {
                if (!seen[stored]) by_id.take(int(stored), empty_row, column, kind);
            }
        }
    }
    if (read.empty()) read.resize(1);
    const size_t slices = read.size();
    if (kind == cols::SortKind::integer) keys.integers.resize(count);
    if (kind == cols::SortKind::real) keys.reals.resize(count);
    std::vector<std::vector<quint32>> ranks(by_text ? slices : 0);
    if (by_text) {
        std::vector<std::span<const QString>> texts;
        std::vector<std::span<quint32>> text_ranks_of;
        for (size_t slice = 0; slice < slices; ++slice) {
            ranks[slice].resize(read[slice].texts.size());
            texts.emplace_back(read[slice].texts);
            text_ranks_of.emplace_back(ranks[slice]);
        }
        keys.rank_count = text_ranks(texts, kind == cols::SortKind::folded_text, text_ranks_of);
        keys.ranks.resize(count);
    }
    // In place side by side; the texts are freed there too (a million texts of their
    // own take a while to free on one thread).
    slices::for_slices(slices, slices, [&](size_t slice, size_t, size_t) {
        Read& own = read[slice];
        for (size_t i = 0; i < own.stored.size(); ++i) {
            const auto stored = size_t(own.stored[i]);
            if (kind == cols::SortKind::integer) keys.integers[stored] = own.integers[i];
            if (kind == cols::SortKind::real) keys.reals[stored] = own.reals[i];
            if (by_text) keys.ranks[stored] = ranks[slice][i];
        }
        own = Read();
    });
    sort_keys_ = std::move(keys);
    return sort_keys_;
}

void TransactionsModel::show_listing(const reporting::BookingFilter& filter) {
    reporting::BookingIds listed = reporting::list_transaction_ids(filter);
    beginResetModel();
    listing_ = filter;
    ids_ = std::move(listed.ids);
    cents_.resize(listed.amounts.size());
    std::transform(listed.amounts.begin(), listed.amounts.end(), cents_.begin(), cents_of);
    held_.clear();
    read_.clear();
    order_.resize(ids_.size());
    std::iota(order_.begin(), order_.end(), 0);
    rows_changed();
    endResetModel();
}

void TransactionsModel::set_rows(std::vector<reporting::TransactionRow> rows) {
    beginResetModel();
    listing_.reset();
    held_ = std::move(rows);
    read_.clear();
    ids_.resize(held_.size());
    cents_.resize(held_.size());
    for (size_t i = 0; i < held_.size(); ++i) {
        ids_[i] = held_[i].id;
        cents_[i] = cents_of(held_[i].amount);
    }
    order_.resize(ids_.size());
    std::iota(order_.begin(), order_.end(), 0);
    rows_changed();
    endResetModel();
}

void TransactionsModel::build_index() const {
    if (!index_valid_) {
        by_offset_.clear();
        by_hash_.clear();
        flat_index_ = false;
        if (!ids_.empty()) {
            const auto [lowest, highest] = std::minmax_element(ids_.begin(), ids_.end());
            // Unsigned: ids at both ends of the 64-bit range must not overflow.
            const quint64 range = quint64(*highest) - quint64(*lowest) + 1;
            flat_index_ = range <= quint64(ids_.size()) * 4 + 65536;
            first_id_ = *lowest;
            if (flat_index_) by_offset_.assign(size_t(range), -1);
            if (!flat_index_) by_hash_.reserve(qsizetype(ids_.size()));
            for (size_t stored = 0; stored < ids_.size(); ++stored) {
                if (flat_index_) {
                    by_offset_[size_t(quint64(ids_[stored]) - quint64(first_id_))] = int(stored);
                } else {
                    by_hash_.insert(ids_[stored], int(stored));
                }
            }
        }
        index_valid_ = true;
    }
}

int TransactionsModel::stored_of(qint64 id) const {
    build_index();
    if (!flat_index_) return by_hash_.value(id, -1);
    // Below the first id the offset wraps beyond the table.
    const quint64 offset = quint64(id) - quint64(first_id_);
    return offset < by_offset_.size() ? by_offset_[size_t(offset)] : -1;
}

std::vector<int> TransactionsModel::shown_row_of() const {
    std::vector<int> shown(ids_.size(), -1);
    for (size_t row = 0; row < order_.size(); ++row) shown[size_t(order_[row])] = int(row);
    return shown;
}

void TransactionsModel::read_rows_around(int stored) const {
    if (shown_of_stored_.empty()) shown_of_stored_ = shown_row_of();
    const int shown = shown_of_stored_[size_t(stored)];
    const int first = shown / ROWS_PER_READ * ROWS_PER_READ;
    const int last = std::min(int(order_.size()), first + ROWS_PER_READ);
    std::vector<qint64> wanted;
    for (int row = first; row < last; ++row) {
        const qint64 id = ids_[size_t(order_[size_t(row)])];
        if (!read_.count(id)) wanted.push_back(id);
    }
    try {
        std::vector<reporting::TransactionRow> rows = reporting::list_transactions_by_ids(wanted);
        if (read_.size() + rows.size() > MAX_READ_ROWS) read_.clear();
        for (reporting::TransactionRow& row : rows) read_.insert_or_assign(row.id, std::move(row));
    } catch (const std::exception&) {
        // Painting must not fail: the rows stay unread and show their ids only.
    }
}

const reporting::TransactionRow& TransactionsModel::stored_row(int stored) const {
    if (!listing_) return held_[size_t(stored)];
    const qint64 id = ids_[size_t(stored)];
    auto it = read_.find(id);
    if (it == read_.end()) {
        read_rows_around(stored);
        it = read_.find(id);
    }
    if (it != read_.end()) return it->second;
    missing_ = reporting::TransactionRow();
    missing_.id = id;
    return missing_;
}

const reporting::TransactionRow* TransactionsModel::find(qint64 id) const {
    const int stored = stored_of(id);
    return stored < 0 ? nullptr : &stored_row(stored);
}

void TransactionsModel::update_rows(std::vector<reporting::TransactionRow> fresh) {
    if (fresh.empty()) return;
    std::vector<int> changed;
    for (reporting::TransactionRow& row : fresh) {
        const int stored = stored_of(row.id);
        if (stored < 0) continue;
        cents_[size_t(stored)] = cents_of(row.amount);
        if (listing_) {
            read_.insert_or_assign(row.id, std::move(row));
        } else {
            held_[size_t(stored)] = std::move(row);
        }
        changed.push_back(stored);
    }
    if (changed.empty()) return;
    sort_keys_ = SortKeys();
    if (shown_of_stored_.empty()) shown_of_stored_ = shown_row_of();
    std::vector<int> rows;
    rows.reserve(changed.size());
    for (const int stored : changed) rows.push_back(shown_of_stored_[size_t(stored)]);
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
    std::vector<char> gone(ids_.size(), 0);
    bool any = false;
    for (const qint64 id : ids) {
        const int stored = stored_of(id);
        if (stored < 0) continue;
        gone[size_t(stored)] = 1;
        read_.erase(id);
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
        shown_of_stored_.clear();
        endRemoveRows();
        row = first - 1;
    }
    // Compact the stored rows; the shown rows do not change.
    std::vector<int> new_index(ids_.size(), -1);
    size_t kept = 0;
    for (size_t i = 0; i < ids_.size(); ++i) {
        if (gone[i]) continue;
        new_index[i] = int(kept);
        ids_[kept] = ids_[i];
        cents_[kept] = cents_[i];
        if (!listing_) held_[kept] = std::move(held_[i]);
        ++kept;
    }
    ids_.resize(kept);
    cents_.resize(kept);
    if (!listing_) held_.resize(kept);
    for (int& stored : order_) stored = new_index[size_t(stored)];
    rows_changed();
}

double TransactionsModel::total_amount() const {
    // Whole cents add up exactly; a sum of many doubles would drift.
    const qint64 cents = std::accumulate(cents_.begin(), cents_.end(), qint64(0));
    return double(cents) / 100.0;
}

int TransactionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }

int TransactionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols::column_count();
}

const reporting::TransactionRow& TransactionsModel::transaction(int row) const {
    return stored_row(order_[size_t(row)]);
}

qint64 TransactionsModel::transaction_id(int row) const { return ids_[size_t(order_[size_t(row)])]; }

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
    case Qt::ToolTipRole: {
        // The whole text of the columns that may elide it.
        if (cols::fitted_width_limit(index.column()) == 0) return {};
        const QString text = cols::cell_text(transaction(index.row()), index.column());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return {};
    }
}

QVariant TransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= cols::column_count()) return {};
    return cols::COLUMNS[size_t(section)].header;
}

void TransactionsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= cols::column_count() || order_.empty()) return;
    const SortKeys* read_keys = nullptr;
    try {
        read_keys = &sort_keys(column);
    } catch (const std::exception&) {
        return;  // called by the view, which cannot take an error: the order stays
    }
    const SortKeys& keys = *read_keys;
    // Already in this order (the list often comes sorted so): nothing moves.
    switch (cols::sort_kind(column)) {
    case cols::SortKind::integer:
        if (in_sorted_order(order_, keys.integers, order)) return;
        break;
    case cols::SortKind::real:
        if (in_sorted_order(order_, keys.reals, order)) return;
        break;
    case cols::SortKind::text:
    case cols::SortKind::folded_text:
        if (in_sorted_order(order_, keys.ranks, order)) return;
        break;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> sorted = order_;
    switch (cols::sort_kind(column)) {
    case cols::SortKind::integer:
        stable_sort_by(sorted, keys.integers, order);
        break;
    case cols::SortKind::real:
        stable_sort_by(sorted, keys.reals, order);
        break;
    case cols::SortKind::text:
    case cols::SortKind::folded_text:
        stable_sort_by_rank(sorted, keys.ranks, keys.rank_count, order);
        break;
    }
    // Move the view's persistent indexes (selection, current cell) with their bookings.
    std::vector<int> new_row_of(ids_.size());
    for (size_t shown = 0; shown < sorted.size(); ++shown) new_row_of[size_t(sorted[shown])] = int(shown);
    const QModelIndexList old_indexes = persistentIndexList();
    QModelIndexList new_indexes;
    new_indexes.reserve(old_indexes.size());
    for (const QModelIndex& old_index : old_indexes) {
        const int booking = order_[size_t(old_index.row())];
        new_indexes << index(new_row_of[size_t(booking)], old_index.column());
    }
    order_ = std::move(sorted);
    shown_of_stored_.clear();
    changePersistentIndexList(old_indexes, new_indexes);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
