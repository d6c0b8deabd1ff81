#pragma once
// Write side of the bookings tab: setting a category by hand, splitting a
// booking into parts and deleting bookings. Each operation runs in one
// transaction, so it happens whole or not at all.
#include <QString>

#include <vector>

namespace transaction_edit_service {

// One part of a split booking as the split dialog hands it over.
struct SplitPart {
    qint64 category_id = 0;
    double amount = 0.0;  // rounded to cents when stored
    QString note;         // trimmed when stored; empty text, never null
};

// For each id in order: removes its split parts, sets the category and marks
// the booking as changed by hand.
void apply_category_to_transaction_ids(const std::vector<qint64>& transaction_ids, qint64 category_id);

// Replaces all parts of the booking by `parts` (split_order 1, 2, ...), clears
// its own category and marks it as changed by hand. A transfer it is a leg of ends.
void replace_transaction_splits(qint64 transaction_id, const std::vector<SplitPart>& parts);

// Removes each booking with its split parts; the import records stay as they
// are. Gives the number of own-account moves that lost a leg with them.
int delete_transactions(const std::vector<qint64>& transaction_ids);

}  // namespace transaction_edit_service
