/*
 * Finds the bookings that the income and expense sums omit and words them as a short German note.
 * other_currency_bookings runs two queries with the same parameters: one groups bookings in other
 * currencies by code, the other adds up the euro legs of transfers. They split on transfer_id, so
 * no booking is counted by both. other_currency_note turns the resulting struct into text without
 * touching the database.
 */
#include "app/reporting/other_currencies.h"

#include "app/database.h"
#include "app/formatting.h"
#include "app/reporting/transaction_rows.h"

#include <algorithm>

namespace reporting {

OtherCurrencies other_currency_bookings(const std::optional<QString>& date_from, const std::optional<QString>& date_to,
                                        std::optional<qint64> account_id, const QString& date_basis) {
    // An absent bound or account binds NULL and lets every booking through.
    const QString query = QStringLiteral(
                              "SELECT UPPER(TRIM(t.currency)), COUNT(*) FROM transactions t"
                              " WHERE (?1 IS NULL OR %1 >= ?1) AND (?2 IS NULL OR %1 <= ?2)"
                              " AND (?3 IS NULL OR t.account_id = ?3) AND NOT %2 AND t.transfer_id IS NULL"
                              " GROUP BY 1 ORDER BY 1")
                              .arg(_date_column_expr(date_basis), _euro_condition());
    auto bound = [](const std::optional<QString>& value) {
        return value && !value->isEmpty() ? QVariant(*value) : QVariant();
    };
    // Both queries number their placeholders alike (start, end, account), so this one list serves
    // both and its order must match them.
    const database::Params params{bound(date_from), bound(date_to), account_id ? QVariant(*account_id) : QVariant()};
    OtherCurrencies result;
    for (const database::Row& row : database::fetch_all(query, params)) {
        // The query trims and upper-cases codes before grouping, so "usd" and " USD " make one
        // entry. A code that reads as empty still gets a visible mark in the list.
        const QString code = row.at(0).toString();
        result.currencies << (code.isEmpty() ? QStringLiteral("?") : code);
        result.booking_count += row.at(1).toLongLong();
    }
    // Each amount is rounded to whole cents before summing, so the integer sums gather no
    // floating-point error. Outgoing amounts are negated, which makes both sums positive and
    // comparable.
    const QString legs = QStringLiteral(
                             "SELECT COUNT(*), COALESCE(SUM(CASE WHEN t.amount > 0 THEN CAST(ROUND(t.amount * 100) AS "
                             "INTEGER) END), 0), COALESCE(SUM(CASE WHEN t.amount < 0 THEN CAST(ROUND(-t.amount * 100) "
                             "AS INTEGER) END), 0) FROM transactions t"
                             " WHERE (?1 IS NULL OR %1 >= ?1) AND (?2 IS NULL OR %1 <= ?2)"
                             " AND (?3 IS NULL OR t.account_id = ?3) AND %2 AND t.transfer_id IS NOT NULL")
                             .arg(_date_column_expr(date_basis), _euro_condition());
    if (const auto row = database::fetch_one(legs, params)) {
        result.transfer_legs = row->at(0).toLongLong();
        // A transfer of 500 € between two accounts has two legs, 50000 cents in and 50000 out; the
        // larger sum gives 500 €, where adding them would double it. If the filter lets only the
        // outgoing leg through, max(0, 50000) still gives the full amount.
        result.transfer_cents = std::max(row->at(1).toLongLong(), row->at(2).toLongLong());
    }
    return result;
}

QString other_currency_note(const OtherCurrencies& left_out) {
    QStringList notes;
    if (left_out.booking_count > 0) {
        // The wording follows the number of currencies, not of bookings: three bookings all in USD
        // still take the singular.
        const QString currency = left_out.currencies.size() == 1 ? QStringLiteral("in anderer Währung")
                                                                 : QStringLiteral("in anderen Währungen");
        notes << QStringLiteral("%1 %2 (%3) nicht enthalten")
                     .arg(formatting::count_text(left_out.booking_count, QStringLiteral("Buchung"),
                                                 QStringLiteral("Buchungen")),
                          currency, left_out.currencies.join(QStringLiteral(", ")));
    }
    if (left_out.transfer_legs > 0) {
        notes << QStringLiteral("Umbuchungen (nicht in Einnahmen und Ausgaben): %1, %2")
                     .arg(formatting::count_text(left_out.transfer_legs, QStringLiteral("Buchung"),
                                                 QStringLiteral("Buchungen")),
                          formatting::format_euro(double(left_out.transfer_cents) / 100.0));
    }
    return notes.join(QStringLiteral(". "));
}

}  // namespace reporting
