#pragma once
// What every read of a standard statement file must end in: a table whose
// rows all become records with the default options, or a German message
// naming the file. The byte-level readers may fail only with their own error.
#include "fuzz_support.h"

#include "app/import_service/errors.h"
#include "app/import_service/import_table.h"
#include "app/import_service/standard_statements.h"
#include "app/import_service/statement_booking.h"
#include "app/import_service/transaction_record.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// One scratch file per process and suffix (the reader goes by the file name
// ending), in memory when possible, removed when the process ends.
inline char statement_scratch_names[4][256];

inline QString statement_scratch_path(int slot, const QString& suffix) {
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString name =
        QStringLiteral("%1/saldarium-fuzz-%2-%3.%4").arg(dir).arg(qint64(getpid())).arg(slot).arg(suffix);
    if (statement_scratch_names[slot][0] == 0) {
        qstrncpy(statement_scratch_names[slot], name.toLocal8Bit().constData(), sizeof statement_scratch_names[slot]);
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit([] {
                for (auto& n : statement_scratch_names) {
                    if (n[0]) std::remove(n);
                }
            });
        }
    }
    return name;
}

inline void write_file(const QString& path, const QByteArray& bytes) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) violated("cannot write the scratch file", path);
    if (!bytes.isEmpty()) std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fclose(f);
}

inline void check_content(const import_service::StatementContent& content) {
    FUZZ_CHECK(content.pending_skipped >= 0, QString());
    for (const import_service::StatementBooking& b : content.bookings) {
        FUZZ_CHECK(!b.booking_date.isEmpty() || !b.value_date.isEmpty(), b.amount);
    }
}

inline void read_statement_file(const QString& path) {
    const QString file_name = QFileInfo(path).fileName();
    try {
        const import_service::StandardStatement statement = import_service::read_standard_statement(path);
        const import_service::ImportTable& table = statement.table;
        for (const QStringList* list :
             {&import_service::BANK_REQUIRED_COLUMNS, &import_service::OPTIONAL_IMPORT_COLUMNS}) {
            for (const QString& column : *list) FUZZ_CHECK(table.columns.contains(column), column);
        }
        FUZZ_CHECK(statement.own_iban.isEmpty() || import_service::is_iban(statement.own_iban), statement.own_iban);
        FUZZ_CHECK(statement.format_name == QLatin1String("camt.053") ||
                       statement.format_name == QLatin1String("camt.052") ||
                       statement.format_name == QLatin1String("MT940"),
                   statement.format_name);
        // Every cell the reader writes is one the import reads without complaint.
        for (int r = 0; r < table.row_count(); ++r) {
            FUZZ_CHECK(table.rows[size_t(r)].size() == table.columns.size(), QString());
            try {
                const import_service::TransactionRecord record =
                    import_service::build_transaction_record(table.row_map(r), import_service::ImportOptions{});
                FUZZ_CHECK(record.booking_date.has_value() && record.value_date.has_value(), table.cell(r, "amount"));
                FUZZ_CHECK(std::isfinite(record.amount), table.cell(r, "amount"));
            } catch (const import_service::ImportErrorFriendly& e) {
                violated("a row the reader wrote does not become a record", e.message());
            }
        }
    } catch (const import_service::ImportErrorFriendly& e) {
        FUZZ_CHECK(e.message().startsWith(QStringLiteral("Die Datei „%1“").arg(file_name)) ||
                       e.message() == QStringLiteral("Die ausgewählte Datei wurde nicht gefunden."),
                   e.message());
    }
}

}  // namespace fuzz
