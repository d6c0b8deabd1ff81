#pragma once
// Helpers of the standard statement tests: the German message of a failed
// read, fixtures and hand-written files read back, ZIP archives made here.
#include "app/import_service/errors.h"
#include "app/import_service/standard_statements.h"
#include "app/import_service/transaction_record.h"
#include "support/test_support.h"

#include <QFile>
#include <QtTest>

#include <zip.h>

#include <functional>

namespace standard_statement_support {

inline QString friendly_message(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const import_service::ImportErrorFriendly& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

inline QString statement_fixture(const QString& name) {
    return test_support::fixture_path(QStringLiteral("statements/") + name);
}

// The record the import builds of each row, with the remembered default options.
inline std::vector<import_service::TransactionRecord> records_of(const import_service::ImportTable& table) {
    std::vector<import_service::TransactionRecord> out;
    for (int r = 0; r < table.row_count(); ++r) {
        out.push_back(import_service::build_transaction_record(table.row_map(r), import_service::ImportOptions{}));
    }
    return out;
}

inline bool write_zip(const QString& path, const QList<std::pair<QString, QByteArray>>& members) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, bytes] : members) {
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, name.toUtf8().constData(), 0);
            continue;
        }
        void* copy = malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        // libzip frees the copy.
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    }
    return zip_close(archive) == 0;
}

}  // namespace standard_statement_support
