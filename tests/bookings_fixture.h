#pragma once
// The bookings tab tests' defaults over the shared seeding helpers: a booking on
// 2026-01-15 of -10,00 in the first account, its value day the booking day.
#include "support/seeding.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace bookings_fixture {

using seeding::opt;

inline qint64 default_account_id() { return seeding::first_account_id().value_or(0); }

inline qint64 add_account(const QString& name) {
    return database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES (?, '', '', '', 1)"), {name});
}

// 0 when no category has that name.
inline qint64 category_id(const QString& name) { return seeding::category_id(name, 0); }

// Active; level 2 under a parent, else 1.
inline qint64 add_category(const QString& name, const QString& kind, std::optional<qint64> parent_id = std::nullopt) {
    return seeding::add_category(name, kind, parent_id, 1, parent_id ? 2 : 1);
}

// The first import, created for the first account when there is none.
inline qint64 test_import_id() {
    if (const auto id = seeding::first_import_id()) return *id;
    return seeding::add_import(QStringLiteral("2026-01-01T10:00:00"), QStringLiteral("test.csv"),
                               QString(64, QLatin1Char('0')), default_account_id());
}

// Booked on 2026-01-15 for -10,00; when stored, an unset account is the
// default account and an unset value day is the booking day.
struct Booking : seeding::Booking {
    Booking() {
        booking_date = QStringLiteral("2026-01-15");
        amount = -10.0;
    }
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    seeding::Booking row = b;
    if (row.import_id == 0) row.import_id = test_import_id();
    if (!row.account_id) row.account_id = default_account_id();
    if (!row.value_date) row.value_date = row.booking_date;
    row.duplicate_hash = QStringLiteral("fixture-%1").arg(++counter);
    return seeding::add_booking(row);
}

inline qint64 book(const QString& date, double amount, std::optional<qint64> category = std::nullopt,
                   const QString& party = QString()) {
    Booking b;
    b.booking_date = date;
    b.amount = amount;
    b.category_id = category;
    if (!party.isEmpty()) b.party_name = party;
    return add_booking(b);
}

// Leaves the booking's own category alone; the note is stored as given.
inline qint64 add_split(qint64 transaction_id, int split_order, qint64 category, double amount,
                        const QString& note = QString()) {
    return seeding::add_split(transaction_id, split_order, category, amount, note);
}

inline qint64 split_count(qint64 transaction_id) {
    return database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transaction_splits WHERE transaction_id = ?"),
                               {transaction_id})
        ->at(0)
        .toLongLong();
}

inline database::Row booking_row(qint64 transaction_id) {
    auto row = database::fetch_one(QStringLiteral("SELECT * FROM transactions WHERE id = ?"), {transaction_id});
    return row ? *row : database::Row();
}

}  // namespace bookings_fixture
