#pragma once
// The reporting tests' defaults over the shared seeding helpers: bookings in
// account 1 with no value day unless given, imports for account 1.
#include "support/seeding.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace reporting_fixture {

using seeding::opt;

inline qint64 add_import(std::optional<qint64> account_id = 1,
                         const QString& imported_at = QStringLiteral("2024-01-01T10:00:00")) {
    static int counter = 0;
    ++counter;
    return seeding::add_import(imported_at, QStringLiteral("datei_%1.csv").arg(counter),
                               QStringLiteral("%1").arg(counter, 64, 10, QLatin1Char('0')), account_id);
}

// 0 when no category has that name.
inline qint64 category_id(const QString& name) { return seeding::category_id(name, 0); }

// Always level 1, even under a parent.
inline qint64 add_category(const QString& name, const QString& kind, std::optional<qint64> parent_id = std::nullopt,
                           int active = 1) {
    return seeding::add_category(name, kind, parent_id, active, 1);
}

// In account 1; stored in the first import (created when there is none)
// unless an import is given.
struct Booking : seeding::Booking {
    Booking() { account_id = 1; }
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    seeding::Booking row = b;
    if (row.import_id == 0) row.import_id = seeding::first_import_id().value_or(0);
    if (row.import_id == 0) row.import_id = add_import();
    row.duplicate_hash = QStringLiteral("hash-%1").arg(++counter);
    return seeding::add_booking(row);
}

// Shorthand: a booking on one day (booking and value date equal).
inline qint64 book(const QString& date, double amount, std::optional<qint64> category = std::nullopt,
                   std::optional<qint64> account = 1) {
    Booking b;
    b.booking_date = date;
    b.value_date = date;
    b.amount = amount;
    b.category_id = category;
    b.account_id = account;
    return add_booking(b);
}

// Splits a booking: clears its own category as the split action does.
inline qint64 add_split(qint64 transaction_id, int split_order, qint64 category, double amount,
                        const std::optional<QString>& note = std::nullopt) {
    database::execute(QStringLiteral("UPDATE transactions SET category_id = NULL, manual_changed = 1 WHERE id = ?"),
                      {transaction_id});
    return seeding::add_split(transaction_id, split_order, category, amount, note);
}

inline qint64 add_budget(qint64 category, double amount, const QString& period_type = QStringLiteral("monthly"),
                         int active = 1) {
    return seeding::add_budget(category, amount, period_type, active);
}

}  // namespace reporting_fixture
