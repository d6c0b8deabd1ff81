#pragma once
// Bookings, split parts and categories written straight into the test
// database with bound SQL, for the bookings tab tests.
#include "app/database.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace bookings_fixture {

inline QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant opt(std::optional<qint64> v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant opt(std::optional<double> v) { return v ? QVariant(*v) : QVariant(); }

inline qint64 default_account_id() {
    return database::fetch_one(QStringLiteral("SELECT MIN(id) FROM accounts"))->at(0).toLongLong();
}

inline qint64 add_account(const QString& name) {
    return database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES (?, '', '', '', 1)"), {name});
}

inline qint64 category_id(const QString& name) {
    auto row = database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"), {name});
    return row ? row->at(0).toLongLong() : 0;
}

inline qint64 add_category(const QString& name, const QString& kind, std::optional<qint64> parent_id = std::nullopt) {
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level) VALUES (?, ?, 1, ?, ?)"),
        {name, kind, opt(parent_id), parent_id ? 2 : 1});
}

inline qint64 test_import_id() {
    auto row = database::fetch_one(QStringLiteral("SELECT MIN(id) FROM imports"));
    if (row && !row->at(0).isNull()) return row->at(0).toLongLong();
    return database::execute(
        QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("2026-01-01T10:00:00"), QStringLiteral("test.csv"), QString(64, QLatin1Char('0')),
         default_account_id()});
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
    const std::optional<QString> value_date = b.value_date ? b.value_date : b.booking_date;
    return database::execute(
        QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name,"
                       " party_iban, party_bic, booking_text, purpose, amount, currency, balance_after, category_id,"
                       " manual_changed, duplicate_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?)"),
        {test_import_id(), b.account_id ? *b.account_id : default_account_id(), opt(b.booking_date), opt(value_date),
         opt(b.party_name), opt(b.party_iban), opt(b.party_bic), opt(b.booking_text), opt(b.purpose), b.amount,
         opt(b.balance_after), opt(b.category_id), b.manual_changed, QStringLiteral("fixture-%1").arg(counter)});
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

inline qint64 add_split(qint64 transaction_id, int split_order, qint64 category, double amount,
                        const QString& note = QString()) {
    return database::execute(QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id,"
                                            " amount, note) VALUES (?, ?, ?, ?, ?)"),
                             {transaction_id, split_order, category, amount, note});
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
