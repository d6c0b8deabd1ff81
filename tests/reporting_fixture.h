#pragma once
// Small helpers for the reporting tests: bookings, splits, categories and
// budgets written straight into the test database with bound SQL.
#include "app/database.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace reporting_fixture {

inline QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant opt(std::optional<qint64> v) { return v ? QVariant(*v) : QVariant(); }

inline qint64 add_import(std::optional<qint64> account_id = 1,
                         const QString& imported_at = QStringLiteral("2024-01-01T10:00:00")) {
    static int counter = 0;
    ++counter;
    return database::execute(
        QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id) VALUES (?, ?, ?, ?)"),
        {imported_at, QStringLiteral("datei_%1.csv").arg(counter), QStringLiteral("%1").arg(counter, 64, 10, QLatin1Char('0')),
         opt(account_id)});
}

inline qint64 category_id(const QString& name) {
    auto row = database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"), {name});
    return row ? row->at(0).toLongLong() : 0;
}

inline qint64 add_category(const QString& name, const QString& kind, std::optional<qint64> parent_id = std::nullopt,
                           int active = 1) {
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level) VALUES (?, ?, ?, ?, 1)"),
        {name, kind, active, opt(parent_id)});
}

struct Booking {
    std::optional<QString> booking_date;
    std::optional<QString> value_date;
    double amount = 0.0;
    std::optional<qint64> category_id;
    std::optional<qint64> account_id = 1;
    std::optional<QString> party_name;
    std::optional<QString> purpose;
    std::optional<QString> booking_text;
    std::optional<QString> party_iban;
    std::optional<QString> party_bic;
    std::optional<qint64> import_id;
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    ++counter;
    static qint64 default_import = 0;
    qint64 import_id = b.import_id.value_or(0);
    if (import_id == 0) {
        auto row = database::fetch_one(QStringLiteral("SELECT MIN(id) FROM imports"));
        if (!row || row->at(0).isNull()) default_import = add_import();
        else default_import = row->at(0).toLongLong();
        import_id = default_import;
    }
    return database::execute(
        QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name,"
                       " party_iban, party_bic, booking_text, purpose, amount, currency, category_id, duplicate_hash)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?)"),
        {import_id, opt(b.account_id), opt(b.booking_date), opt(b.value_date), opt(b.party_name),
         opt(b.party_iban), opt(b.party_bic), opt(b.booking_text), opt(b.purpose), b.amount,
         opt(b.category_id), QStringLiteral("hash-%1").arg(counter)});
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
    return database::execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, note)"
                       " VALUES (?, ?, ?, ?, ?)"),
        {transaction_id, split_order, category, amount, opt(note)});
}

inline qint64 add_budget(qint64 category, double amount, const QString& period_type = QStringLiteral("monthly"),
                         int active = 1) {
    return database::execute(
        QStringLiteral("INSERT INTO budgets (category_id, amount, period_type, active) VALUES (?, ?, ?, ?)"),
        {category, amount, period_type, active});
}

}  // namespace reporting_fixture
