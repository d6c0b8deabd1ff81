#pragma once
// The bookings behind the bookings table. Cells are formatted when the view
// asks for them, so a refresh of many bookings costs the query and one sort,
// not a table item per cell.
#include "app/reporting/transaction_rows.h"

#include <QAbstractTableModel>
#include <QHash>

#include <optional>
#include <unordered_map>
#include <vector>

class TransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Lists the bookings of `filter`: their ids and amounts now, each row when the view
    // first shows it, a column's values when it is first sorted by. Throws when the
    // listing cannot be read; the model then shows what it showed.
    void show_listing(const reporting::BookingFilter& filter);
    // The filter of the listing shown; none for rows given by set_rows.
    const std::optional<reporting::BookingFilter>& listing() const { return listing_; }
    // Shows `rows` in the given order, all held; the view sorts them afterwards.
    void set_rows(std::vector<reporting::TransactionRow> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display text, the hidden sort key (Qt::UserRole) and the alignment of amounts.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Stable, by the column's sort key; equal keys keep their current order,
    // in both directions. Selected rows stay selected. A column whose values
    // cannot be read leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The booking of a shown row, read with its neighbours when not yet read. The
    // reference is valid until the next call that reads rows.
    const reporting::TransactionRow& transaction(int row) const;
    qint64 transaction_id(int row) const;
    // The listed booking with this id (read as transaction() does); null when it is not listed.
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
    // The stored row of a listed booking id, -1 for another; the index is built when first needed.
    int stored_of(qint64 id) const;
    void build_index() const;
    // The shown row of each stored row.
    std::vector<int> shown_row_of() const;
    // The stored row's booking: held, read before, or read now with the rows shown around it.
    const reporting::TransactionRow& stored_row(int stored) const;
    void read_rows_around(int stored) const;

    // The sort keys of one column, one per stored row: kept for the next sort
    // by the same column (the other direction, a second click) until the rows change.
    struct SortKeys {
        int column = -1;  // -1: none built
        std::vector<qint64> integers;
        std::vector<double> reals;
        std::vector<quint32> ranks;  // texts: position among the distinct keys in ascending order
        quint32 rank_count = 0;
    };
    // Read for a listing: the bookings still listed by its filter in one pass, the others by id.
    const SortKeys& sort_keys(int column);
    void rows_changed();

    // The bookings' rows are read on demand (show_listing) or all held (set_rows).
    std::optional<reporting::BookingFilter> listing_;
    std::vector<qint64> ids_;                      // stored row -> booking id, in list order
    std::vector<qint64> cents_;                    // stored row -> amount in whole cents
    std::vector<reporting::TransactionRow> held_;  // set_rows: stored row -> booking
    std::vector<int> order_;                       // shown row -> stored row
    // show_listing: the rows read so far, by id; node-based, so a row stays where it is
    // while others are read, until the cache is emptied to make room.
    mutable std::unordered_map<qint64, reporting::TransactionRow> read_;
    mutable reporting::TransactionRow missing_;  // shown for a listed booking that is gone
    mutable std::vector<int> shown_of_stored_;   // built when first needed; empty: not built
    SortKeys sort_keys_;
    // stored_of's index: a flat table over the id range when it is compact (ids mostly
    // are), else a hash.
    mutable bool index_valid_ = false;
    mutable bool flat_index_ = false;
    mutable qint64 first_id_ = 0;
    mutable std::vector<int> by_offset_;
    mutable QHash<qint64, int> by_hash_;
};
