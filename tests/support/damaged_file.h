#pragma once
// Damaged database files for the refusal tests: bookings enough for many
// pages, and one page overwritten so that it is no valid b-tree page while
// the file still opens.
#include "app/database.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QString>

namespace damaged_file {

inline void add_bookings(int count) {
    database::in_transaction([count](database::Connection& conn) {
        conn.execute(
            QStringLiteral("INSERT INTO imports(imported_at, file_name, file_hash, account_id) "
                           "VALUES('2024-01-01T10:00:00', 'a.csv', 'h', 1)"));
        database::Statement insert = conn.prepare(
            QStringLiteral("INSERT INTO transactions(import_id, account_id, booking_date, purpose, amount, "
                           "duplicate_hash) VALUES(1, 1, '2024-01-02', ?, ?, ?)"));
        for (int i = 0; i < count; ++i) {
            insert.run({QStringLiteral("Verwendungszweck %1 ").arg(i) + QString(200, QLatin1Char('x')), -1.0 * i,
                        QStringLiteral("hash-%1").arg(i)});
        }
    });
}

inline int page_size(const QByteArray& file) { return (quint8(file.at(16)) << 8) | quint8(file.at(17)); }

inline quint32 read_u32(const QByteArray& bytes, qsizetype at) {
    return (quint32(quint8(bytes.at(at))) << 24) | (quint32(quint8(bytes.at(at + 1))) << 16) |
           (quint32(quint8(bytes.at(at + 2))) << 8) | quint32(quint8(bytes.at(at + 3)));
}

// The last page of the file: after add_bookings it holds bookings or one of their indexes.
inline int last_page(const QString& path) {
    const QByteArray file = test_support::read_file(path);
    return int(file.size() / page_size(file));
}

// The first page of a table or index of our schema.
inline int root_page(const QString& name) {
    const auto row = database::fetch_one(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name});
    return row ? int(row->at(0).toLongLong()) : 0;
}

// A leaf page of the bookings table: the right-most child of its root, an
// interior page once the bookings fill more than one page.
inline int booking_leaf_page(const QString& path) {
    const QByteArray file = test_support::read_file(path);
    const qsizetype at = qsizetype(root_page(QStringLiteral("transactions")) - 1) * page_size(file);
    if (quint8(file.at(at)) != 0x05) return 0;  // not an interior table page
    return int(read_u32(file, at + 8));
}

inline void damage_page(const QString& path, int page) {
    QByteArray file = test_support::read_file(path);
    const int size = page_size(file);
    file.replace(qsizetype(page - 1) * size, size, QByteArray(size, '\xff'));
    test_support::write_file(path, file);
}

}  // namespace damaged_file
