#pragma once
// Bookings, split parts, budgets, categories and rules written straight into
// the test database, for the category and rule tests.
#include "app/database.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace crf {

inline QVariant opt(std::optional<qint64> v) { return v ? QVariant(*v) : QVariant(); }

inline qint64 scalar(const QString& sql, const database::Params& params = {}) {
    const auto row = database::fetch_one(sql, params);
    return row ? row->at(0).toLongLong() : -1;
}

inline qint64 category_id(const QString& name) {
    return scalar(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"), {name});
}

inline qint64 add_category(const QString& name, const QString& kind = QStringLiteral("expense"),
                           std::optional<qint64> parent_id = std::nullopt, int active = 1, int level = 1) {
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level) VALUES (?, ?, ?, ?, ?)"),
        {name, kind, active, opt(parent_id), level});
}

inline qint64 import_id() {
    const auto row = database::fetch_one(QStringLiteral("SELECT MIN(id) FROM imports"));
    if (row && !row->at(0).isNull()) return row->at(0).toLongLong();
    return database::execute(QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash) VALUES "
                                            "('2024-01-01T10:00:00', 'test.csv', 'abc')"));
}

struct Booking {
    QString booking_date = QStringLiteral("2024-03-01");
    double amount = -10.0;
    std::optional<qint64> category_id;
    QString party_name;
    QString purpose;
    QString booking_text;
    int manual_changed = 0;
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    ++counter;
    auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
    return database::execute(
        QStringLiteral("INSERT INTO transactions (import_id, booking_date, value_date, party_name, booking_text, "
                       "purpose, amount, currency, category_id, manual_changed, duplicate_hash) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?)"),
        {import_id(), b.booking_date, b.booking_date, text(b.party_name), text(b.booking_text), text(b.purpose),
         b.amount, opt(b.category_id), b.manual_changed, QStringLiteral("h-%1").arg(counter)});
}

inline qint64 book(std::optional<qint64> category, const QString& purpose = QString(),
                   const QString& date = QStringLiteral("2024-03-01")) {
    Booking b;
    b.category_id = category;
    b.purpose = purpose;
    b.booking_date = date;
    return add_booking(b);
}

// A split booking: own category null, manual_changed 1, two parts.
inline qint64 split_booking(qint64 first_category, qint64 second_category) {
    Booking b;
    b.amount = -30.0;
    b.manual_changed = 1;
    const qint64 id = add_booking(b);
    database::execute(QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, "
                                     "note) VALUES (?, 1, ?, -10.0, ''), (?, 2, ?, -20.0, '')"),
                      {id, first_category, id, second_category});
    return id;
}

inline qint64 add_budget(qint64 category, double amount = 100.0) {
    return database::execute(
        QStringLiteral("INSERT INTO budgets (category_id, amount, period_type, active) VALUES (?, ?, 'monthly', 1)"),
        {category, amount});
}

inline qint64 add_rule(qint64 category, const QString& pattern, int priority = 100, int active = 1,
                       const QString& op = QStringLiteral("contains"), const QString& field = QStringLiteral("purpose")) {
    return database::execute(
        QStringLiteral("INSERT INTO rules (active, field_name, operator, pattern, condition_link, category_id, "
                       "priority) VALUES (?, ?, ?, ?, 'and', ?, ?)"),
        {active, field, op, pattern, category, priority});
}

// References to categories that do not exist, summed over every referring table.
inline qint64 dangling_references() {
    return scalar(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM transactions WHERE category_id IS NOT NULL "
        "          AND category_id NOT IN (SELECT id FROM categories))"
        "     + (SELECT COUNT(*) FROM transaction_splits WHERE category_id NOT IN (SELECT id FROM categories))"
        "     + (SELECT COUNT(*) FROM rules WHERE category_id NOT IN (SELECT id FROM categories))"
        "     + (SELECT COUNT(*) FROM budgets WHERE category_id NOT IN (SELECT id FROM categories))"
        "     + (SELECT COUNT(*) FROM categories WHERE parent_id IS NOT NULL "
        "          AND parent_id NOT IN (SELECT id FROM categories))"));
}

}  // namespace crf
