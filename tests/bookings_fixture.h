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

struct Booking {
    std::optional<QString> booking_date = QStringLiteral("2026-01-15");
    std::optional<QString> value_date;  // defaults to the booking day
    double amount = -10.0;
    std::optional<qint64> category_id;
    std::optional<qint64> account_id;   // defaults to the default account
    std::optional<QString> party_name;
    std::optional<QString> party_iban;
    std::optional<QString> party_bic;
    std::optional<QString> booking_text;
    std::optional<QString> purpose;
    std::optional<double> balance_after;
    int manual_changed = 0;
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    ++counter;
    seeding::Booking row;
    row.import_id = test_import_id();
    row.account_id = b.account_id ? *b.account_id : default_account_id();
    row.booking_date = b.booking_date;
    row.value_date = b.value_date ? b.value_date : b.booking_date;
    row.party_name = b.party_name;
    row.party_iban = b.party_iban;
    row.party_bic = b.party_bic;
    row.booking_text = b.booking_text;
    row.purpose = b.purpose;
    row.amount = b.amount;
    row.balance_after = b.balance_after;
    row.category_id = b.category_id;
    row.manual_changed = b.manual_changed;
    row.duplicate_hash = QStringLiteral("fixture-%1").arg(counter);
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
                               {transaction_id})->at(0).toLongLong();
}

inline database::Row booking_row(qint64 transaction_id) {
    auto row = database::fetch_one(QStringLiteral("SELECT * FROM transactions WHERE id = ?"), {transaction_id});
    return row ? *row : database::Row();
}

}  // namespace bookings_fixture
