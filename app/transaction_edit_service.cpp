/*
 * Writes hand edits of bookings to the database, each function doing its work on one connection
 * inside database::in_transaction. A booking keeps either a category of its own or rows in
 * transaction_splits, so setting one clears the other. Splitting and deleting can also take a leg
 * from a transfer, which is why both finish with transfer_service::refresh_legs once their own
 * rows have changed.
 */
#include "app/transaction_edit_service.h"

#include "app/clock.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/text.h"
#include "app/transfer_service.h"

namespace transaction_edit_service {

// An empty list returns before a transaction is opened. An id without a booking matches no rows
// and is passed over silently.
void apply_category_to_transaction_ids(const std::vector<qint64>& transaction_ids, qint64 category_id) {
    if (transaction_ids.empty()) return;
    database::in_transaction([&](database::Connection& conn) {
        auto delete_splits = conn.prepare(QStringLiteral("DELETE FROM transaction_splits WHERE transaction_id = ?"));
        auto set_category =
            conn.prepare(QStringLiteral("UPDATE transactions SET category_id = ?, manual_changed = 1 WHERE id = ?"));
        for (const qint64 id : transaction_ids) {
            delete_splits.run({id});
            set_category.run({category_id, id});
        }
    });
}

void replace_transaction_splits(qint64 transaction_id, const std::vector<SplitPart>& parts) {
    database::in_transaction([&](database::Connection& conn) {
        // Clearing the old parts first lets the numbering start again at 1. With empty `parts` the
        // booking ends up with neither parts nor a category.
        conn.execute(QStringLiteral("DELETE FROM transaction_splits WHERE transaction_id = ?"), {transaction_id});
        auto insert = conn.prepare(
            QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, note)"
                           " VALUES (?, ?, ?, ?, ?)"));
        int split_order = 1;
        for (const SplitPart& part : parts) {
            // An empty note is stored as '' (not NULL).
            QString note = text::trim(part.note);
            // text::trim hands a null string back unchanged, so a note that was never set is still
            // null here.
            if (note.isNull()) note = QStringLiteral("");
            insert.run({transaction_id, split_order, part.category_id, formatting::round_cents(part.amount), note});
            ++split_order;
        }
        conn.execute(QStringLiteral("UPDATE transactions SET category_id = NULL, manual_changed = 1 WHERE id = ?"),
                     {transaction_id});
        // A split booking is no leg of a transfer: its pair ends (the window asks first).
        conn.execute(
            QStringLiteral("DELETE FROM transfers WHERE id = (SELECT transfer_id FROM transactions WHERE id = ?)"),
            {transaction_id});
        // Has to follow the DELETE above and use the same connection, so that it sees the pair
        // already gone.
        transfer_service::refresh_legs(conn);
    });
}

// The result counts dissolved transfers, not deleted bookings; 0 is also what an empty list gives.
int delete_transactions(const std::vector<qint64>& transaction_ids) {
    if (transaction_ids.empty()) return 0;
    int dissolved = 0;
    database::in_transaction([&](database::Connection& conn) {
        auto delete_splits = conn.prepare(QStringLiteral("DELETE FROM transaction_splits WHERE transaction_id = ?"));
        auto delete_booking = conn.prepare(QStringLiteral("DELETE FROM transactions WHERE id = ?"));
        // Kept so that a balance that no longer agrees can name the booking.
        auto remember = conn.prepare(QStringLiteral(
            "INSERT INTO deleted_bookings (account_id, booking_date, amount, party_name, purpose, deleted_at) "
            "SELECT account_id, COALESCE(booking_date, value_date), amount, party_name, purpose, ? "
            "FROM transactions WHERE id = ?"));
        // Read once, so all bookings of one call share the same deleted_at.
        const QString now = appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        for (const qint64 id : transaction_ids) {
            // Must come before delete_booking, because the INSERT copies its values from the row
            // that is about to go. An id listed twice finds no row the second time and leaves no
            // second record.
            remember.run({now, id});
            delete_splits.run({id});
            delete_booking.run({id});
        }
        dissolved = transfer_service::refresh_legs(conn);
    });
    return dissolved;
}

}  // namespace transaction_edit_service
