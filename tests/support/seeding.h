#pragma once
// One way for tests to write bookings, split parts, imports, categories and
// budgets straight into the test database with bound SQL. Nothing here has a
// hidden default: every column a test relies on is passed in.
#include "app/database.h"
#include "app/reporting/transaction_rows.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace seeding {

inline QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant opt(std::optional<qint64> v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant opt(std::optional<double> v) { return v ? QVariant(*v) : QVariant(); }

// The header row of the bank's CSV export, all nineteen columns.
inline const QByteArray BANK_HEADER =
    "Bezeichnung Auftragskonto;IBAN Auftragskonto;BIC Auftragskonto;Bankname Auftragskonto;Buchungstag;"
    "Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;BIC (SWIFT-Code) Zahlungsbeteiligter;"
    "Buchungstext;Verwendungszweck;Betrag;Waehrung;Saldo nach Buchung;Bemerkung;Kategorie;Steuerrelevant;"
    "Glaeubiger ID;Mandatsreferenz";

// First id of a table, or nothing when it is empty.
inline std::optional<qint64> min_id(const QString& table_sql) {
    const auto row = database::fetch_one(table_sql);
    if (!row || row->at(0).isNull()) return std::nullopt;
    return row->at(0).toLongLong();
}

inline std::optional<qint64> first_import_id() { return min_id(QStringLiteral("SELECT MIN(id) FROM imports")); }
inline std::optional<qint64> first_account_id() { return min_id(QStringLiteral("SELECT MIN(id) FROM accounts")); }

inline qint64 add_import(const QString& imported_at, const QString& file_name, const QString& file_hash,
                         std::optional<qint64> account_id) {
    return database::execute(
        QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id) VALUES (?, ?, ?, ?)"),
        {imported_at, file_name, file_hash, opt(account_id)});
}

// The first category of that name, `missing` when there is none.
inline qint64 category_id(const QString& name, qint64 missing) {
    const auto row =
        database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"), {name});
    return row ? row->at(0).toLongLong() : missing;
}

inline qint64 add_category(const QString& name, const QString& kind, std::optional<qint64> parent_id, int active,
                           int level) {
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level) VALUES (?, ?, ?, ?, ?)"),
        {name, kind, active, opt(parent_id), level});
}

// A booking as the bookings table lists it, plus the hash that marks it as
// imported. Only stored columns are written (an absent value as NULL, no
// currency as EUR); what the list derives (id, names, paths, split count) is not.
struct Booking : reporting::TransactionRow {
    QString duplicate_hash;
};

// On `conn`, inside its transaction: many rows, one commit.
inline qint64 add_booking(database::Connection& conn, const Booking& b) {
    return conn.execute(
        QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name,"
                       " party_iban, party_bic, booking_text, purpose, amount, currency, balance_after, category_id,"
                       " manual_changed, duplicate_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {b.import_id, opt(b.account_id), opt(b.booking_date), opt(b.value_date), opt(b.party_name), opt(b.party_iban),
         opt(b.party_bic), opt(b.booking_text), opt(b.purpose), b.amount, b.currency.value_or(QStringLiteral("EUR")),
         opt(b.balance_after), opt(b.category_id), b.manual_changed, b.duplicate_hash});
}

inline qint64 add_split(database::Connection& conn, qint64 transaction_id, int split_order, qint64 category,
                        double amount, const std::optional<QString>& note) {
    return conn.execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, note)"
                       " VALUES (?, ?, ?, ?, ?)"),
        {transaction_id, split_order, category, amount, opt(note)});
}

inline qint64 add_booking(const Booking& b) {
    database::Connection conn = database::get_connection();
    const qint64 id = add_booking(conn, b);
    conn.commit();
    return id;
}

inline qint64 add_split(qint64 transaction_id, int split_order, qint64 category, double amount,
                        const std::optional<QString>& note) {
    database::Connection conn = database::get_connection();
    const qint64 id = add_split(conn, transaction_id, split_order, category, amount, note);
    conn.commit();
    return id;
}

inline qint64 add_budget(qint64 category, double amount, const QString& period_type, int active) {
    return database::execute(
        QStringLiteral("INSERT INTO budgets (category_id, amount, period_type, active) VALUES (?, ?, ?, ?)"),
        {category, amount, period_type, active});
}

}  // namespace seeding
