/*
 * Answers three lookups about bookings for pairing one by hand: possible other legs, whether a
 * booking already carries a transfer_id, and which ids have no row. Each call opens its own
 * database access and writes nothing, so an answer describes the stored state at that moment and
 * no state is shared between calls.
 */
#include "app/transfer_candidates.h"

#include "app/database.h"

#include <algorithm>

namespace transfer_candidates {

std::vector<transfer_service::Leg> other_legs(qint64 booking_id, std::optional<int> max_days) {
    // A negative window becomes 0, which leaves bookings of the same day.
    const int window = std::clamp(max_days.value_or(transfer_service::max_days()), 0, transfer_service::MAX_MAX_DAYS);
    database::Connection conn = database::get_connection();
    // b is the given booking, t a possible other leg. The conditions on b sit in the same query,
    // so an unsuitable b yields no rows rather than an error. Amounts are compared as whole cents:
    // -12.50 becomes -1250 and matches 1250.
    const database::Rows rows = conn.fetch_all(
        QStringLiteral(
            "SELECT t.id, t.account_id, a.name, COALESCE(t.booking_date, t.value_date), "
            "CAST(ROUND(t.amount * 100) AS INTEGER), "
            "ABS(julianday(COALESCE(t.booking_date, t.value_date)) - julianday(COALESCE(b.booking_date, "
            "b.value_date))) AS apart "
            "FROM transactions b JOIN transactions t ON t.id != b.id "
            "JOIN accounts a ON a.id = t.account_id "
            "WHERE b.id = ? AND b.account_id IS NOT NULL AND b.transfer_id IS NULL "
            "AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = b.id) "
            "AND t.account_id != b.account_id AND t.transfer_id IS NULL "
            "AND CAST(ROUND(t.amount * 100) AS INTEGER) = -CAST(ROUND(b.amount * 100) AS INTEGER) AND b.amount != 0 "
            "AND UPPER(TRIM(COALESCE(t.currency, ''))) = UPPER(TRIM(COALESCE(b.currency, ''))) "
            "AND TRIM(COALESCE(b.currency, '')) != '' "
            "AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id) "
            "AND COALESCE(t.booking_date, t.value_date) IS NOT NULL "
            "AND COALESCE(b.booking_date, b.value_date) IS NOT NULL "
            "AND ABS(julianday(COALESCE(t.booking_date, t.value_date)) - julianday(COALESCE(b.booking_date, "
            "b.value_date))) <= ? "
            "ORDER BY apart, t.id"),
        {booking_id, window});
    std::vector<transfer_service::Leg> legs;
    legs.reserve(rows.size());
    for (const database::Row& row : rows) {
        // The columns are read by position, so the SELECT list must keep this order; apart serves
        // the sorting alone.
        legs.push_back({row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toString(), row.at(3).toString(),
                        row.at(4).toLongLong()});
    }
    return legs;
}

bool is_leg(qint64 booking_id) {
    // An unknown id gives no row and therefore false, the same as an unpaired booking.
    const auto row =
        database::fetch_one(QStringLiteral("SELECT transfer_id FROM transactions WHERE id = ?"), {booking_id});
    return row && !row->at(0).isNull();
}

// Keeps the order of the input; an id given twice and not found is returned twice.
std::vector<qint64> missing_bookings(const std::vector<qint64>& booking_ids) {
    std::vector<qint64> missing;
    database::Connection conn = database::get_connection();
    for (const qint64 id : booking_ids) {
        if (!conn.fetch_one(QStringLiteral("SELECT 1 FROM transactions WHERE id = ?"), {id})) missing.push_back(id);
    }
    return missing;
}

}  // namespace transfer_candidates
