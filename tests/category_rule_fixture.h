#pragma once
// The category and rule tests' defaults over the shared seeding helpers: a
// booking on 2024-03-01 of -10,00 without account, its value day the booking day.
#include "support/seeding.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace crf {

inline QVariant opt(std::optional<qint64> v) { return seeding::opt(v); }

inline qint64 scalar(const QString& sql, const database::Params& params = {}) {
    const auto row = database::fetch_one(sql, params);
    return row ? row->at(0).toLongLong() : -1;
}

// -1 when no category has that name.
inline qint64 category_id(const QString& name) { return seeding::category_id(name, -1); }

inline qint64 add_category(const QString& name, const QString& kind = QStringLiteral("expense"),
                           std::optional<qint64> parent_id = std::nullopt, int active = 1, int level = 1) {
    return seeding::add_category(name, kind, parent_id, active, level);
}

// The first import, created without account when there is none.
inline qint64 import_id() {
    if (const auto id = seeding::first_import_id()) return *id;
    return seeding::add_import(QStringLiteral("2024-01-01T10:00:00"), QStringLiteral("test.csv"), QStringLiteral("abc"),
                               std::nullopt);
}

// Booked on 2024-03-01 for -10,00 without account; the value day is the
// booking day, and a null text is stored as NULL.
struct Booking : seeding::Booking {
    Booking() {
        booking_date = QStringLiteral("2024-03-01");
        amount = -10.0;
    }
};

inline qint64 add_booking(const Booking& b) {
    static qint64 counter = 0;
    seeding::Booking row = b;
    for (auto* text : {&row.booking_date, &row.party_name, &row.booking_text, &row.purpose}) {
        if (*text && (*text)->isNull()) text->reset();
    }
    if (row.import_id == 0) row.import_id = import_id();
    if (!row.value_date) row.value_date = row.booking_date;
    row.duplicate_hash = QStringLiteral("h-%1").arg(++counter);
    return seeding::add_booking(row);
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
    database::execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, "
                       "note) VALUES (?, 1, ?, -10.0, ''), (?, 2, ?, -20.0, '')"),
        {id, first_category, id, second_category});
    return id;
}

inline qint64 add_budget(qint64 category, double amount = 100.0) {
    return seeding::add_budget(category, amount, QStringLiteral("monthly"), 1);
}

inline qint64 add_rule(qint64 category, const QString& pattern, int priority = 100, int active = 1,
                       const QString& op = QStringLiteral("contains"),
                       const QString& field = QStringLiteral("purpose")) {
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
