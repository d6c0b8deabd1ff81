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

// As stored: in the first import unless given, with a hash of its own.
inline seeding::Booking stored_booking(const Booking& b) {
    static qint64 counter = 0;
    seeding::Booking row = b;
    if (row.import_id == 0) row.import_id = seeding::first_import_id().value_or(0);
    if (row.import_id == 0) row.import_id = add_import();
    row.duplicate_hash = QStringLiteral("hash-%1").arg(++counter);
    return row;
}

inline qint64 add_booking(const Booking& b) { return seeding::add_booking(stored_booking(b)); }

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
inline qint64 add_split(database::Connection& conn, qint64 transaction_id, int split_order, qint64 category,
                        double amount, const std::optional<QString>& note = std::nullopt) {
    conn.execute(QStringLiteral("UPDATE transactions SET category_id = NULL, manual_changed = 1 WHERE id = ?"),
                 {transaction_id});
    return seeding::add_split(conn, transaction_id, split_order, category, amount, note);
}

inline qint64 add_split(qint64 transaction_id, int split_order, qint64 category, double amount,
                        const std::optional<QString>& note = std::nullopt) {
    database::Connection conn = database::get_connection();
    const qint64 id = add_split(conn, transaction_id, split_order, category, amount, note);
    conn.commit();
    return id;
}

inline qint64 add_budget(qint64 category, double amount, const QString& period_type = QStringLiteral("monthly"),
                         int active = 1) {
    return seeding::add_budget(category, amount, period_type, active);
}

// `count` bookings that differ in everything the bookings table shows: dates missing,
// not ISO or equal; texts shared, unique, empty or missing; accounts known, missing and
// unknown; categories on three levels, none, or split into parts (one of a category
// that is gone). Returns the id of a category used both directly and in parts.
inline qint64 seed_varied_bookings(int count) {
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const qint64 haus = add_category(QStringLiteral("Haus"), QStringLiteral("expense"));
    const qint64 strom = add_category(QStringLiteral("Strom"), QStringLiteral("expense"), haus);
    const qint64 oeko = add_category(QStringLiteral("Ökostrom"), QStringLiteral("expense"), strom);
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('kasse', '', '', '', 1)"));
    const QStringList parties = {QStringLiteral("Edeka"), QStringLiteral("edeka"), QStringLiteral("Äpfel & Co"),
                                 QString(), QStringLiteral("Zoo")};
    const qint64 import_id = add_import();
    database::Connection conn = database::get_connection();  // one commit for all
    for (int i = 0; i < count; ++i) {
        Booking b;
        if (i % 13 == 0) {
            b.booking_date = std::nullopt;
        } else if (i % 17 == 0) {
            b.booking_date = QStringLiteral("03.02.2024");
        } else {
            b.booking_date = QStringLiteral("2024-%1-%2")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 5, 2, 10, QLatin1Char('0'));
        }
        if (i % 5 == 0) b.value_date = QStringLiteral("2024-06-01");
        b.amount = (i % 2 ? -1.0 : 1.0) * (i % 9) * 3.25;
        b.party_name = parties.at(i % parties.size());
        if (i % 4 != 0) b.party_iban = QStringLiteral("DE%1").arg(i % 3);
        if (i % 6 == 0) b.party_bic = QStringLiteral("GENODEF1");
        b.booking_text = i % 2 ? QStringLiteral("Lastschrift") : QStringLiteral("lastschrift");
        if (i % 10 != 0) b.purpose = QStringLiteral("Zweck %1").arg(count - i);
        if (i % 7 == 3) b.currency = QStringLiteral("usd");
        if (i % 3 != 0) b.balance_after = 100.0 - i;
        b.manual_changed = i % 8 == 0 ? 1 : 0;
        b.category_id = i % 4 == 0   ? std::optional<qint64>(oeko)
                        : i % 4 == 1 ? std::optional<qint64>(lebensmittel)
                        : i % 4 == 2 ? std::optional<qint64>(strom)
                                     : std::nullopt;
        b.account_id = i % 3 == 0 ? std::optional<qint64>(kasse) : i % 3 == 1 ? std::optional<qint64>(999) : 1;
        if (i % 11 == 0) b.account_id = std::nullopt;
        b.import_id = import_id;
        const qint64 id = seeding::add_booking(conn, stored_booking(b));
        if (i % 7 == 0) {
            add_split(conn, id, 1, lebensmittel, -0.5);
            add_split(conn, id, 2, i % 14 == 0 ? drogerie : 424242, b.amount + 0.5);
        }
    }
    conn.commit();
    return lebensmittel;
}

}  // namespace reporting_fixture
