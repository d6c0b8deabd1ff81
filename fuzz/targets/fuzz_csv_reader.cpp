// Delimited statement text with every encoding and separator option: the
// first byte picks the encoding, the second the separator, the rest is the file.
// A file either gives a complete import table or the one German CSV message;
// the rows it gives are then built into records like an import run does.
// Both hashes of the import (file and booking) must equal a plain SHA-256,
// and reading a text in pieces at once must give the one-pass result.
#include "fuzz_support.h"

#include "app/import_service/csv_reader.h"
#include "app/import_service/errors.h"
#include "app/import_service/import_runs.h"
#include "app/import_service/import_table.h"
#include "app/import_service/transaction_record.h"

#include <QCryptographicHash>

using namespace import_service;

namespace {

QString plain_sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void check_table(const ImportTable& table) {
    for (const QStringList* list : {&BANK_REQUIRED_COLUMNS, &OPTIONAL_IMPORT_COLUMNS}) {
        for (const QString& column : *list) FUZZ_CHECK(table.columns.contains(column), column);
    }
    for (const QStringList& row : table.rows) {
        FUZZ_CHECK(row.size() == table.columns.size(), QString::number(row.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    ImportOptions options;
    options.encoding = input.pick(fuzz::ENCODINGS);
    options.separator = input.pick(fuzz::SEPARATORS);
    const QByteArray bytes = input.rest();
    FUZZ_CHECK(compute_file_hash(bytes) == plain_sha256(bytes), compute_file_hash(bytes));

    const QString latin1 = QString::fromLatin1(bytes);
    const QChar separator = options.separator.size() == 1 ? options.separator.front() : QLatin1Char(';');
    const auto one_pass = parse_delimited_text(latin1, separator, PARALLEL_PARSE_FROM);
    const auto halves = parse_delimited_text(latin1, separator, 0);
    FUZZ_CHECK(one_pass.has_value() == halves.has_value(), QStringLiteral("pieces disagree"));
    if (one_pass) {
        FUZZ_CHECK(one_pass->columns == halves->columns && one_pass->rows == halves->rows,
                   QStringLiteral("pieces give other rows"));
    }

    ImportTable table;
    try {
        table = read_csv_bytes(bytes, options);
    } catch (const ImportErrorFriendly& e) {
        // A refusal is a finished German sentence, names a real row when it names one,
        // and is the same on a second reading.
        FUZZ_CHECK(!e.message().isEmpty(), QStringLiteral("empty refusal"));
        FUZZ_CHECK(!e.message().contains(QStringLiteral("Zeile 0")) && !e.message().contains(QStringLiteral("Zeile -")),
                   e.message());
        QString again;
        try {
            (void)read_csv_bytes(bytes, options);
        } catch (const ImportErrorFriendly& second) {
            again = second.message();
        }
        FUZZ_CHECK(again == e.message(), again);
        return 0;
    }
    check_table(table);

    // The import run builds a record of every row; only the two German field
    // messages may come out of that.
    const RecordColumns columns(table);
    for (const QStringList& row : table.rows) {
        try {
            const TransactionRecord record = build_transaction_record(columns.cells(row), options);
            const QString hash = compute_duplicate_hash(record);
            FUZZ_CHECK(hash == plain_sha256(duplicate_hash_text(record).toUtf8()), hash);
            (void)transaction_record_json(record);
        } catch (const ImportErrorFriendly& e) {
            FUZZ_CHECK(e.message().startsWith(QStringLiteral("Ungültiges Datumsformat: ")) ||
                           e.message().startsWith(QStringLiteral("Ungültiger Betrag: ")),
                       e.message());
        }
    }
    return 0;
}
