#pragma once
// From a statement file to the import table: choosing the reader by file kind,
// and the preview of a file before its import.
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"
#include "app/import_service/transaction_record.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace import_service {

struct ImportPreviewResult {
    QString file_name;
    int row_count = 0;
    QStringList preview_columns;
    std::vector<QMap<QString, QString>> preview_rows;
    QString options_description;
    int pending_skipped = 0;                          // pending rows left out
    int cancelled_skipped = 0;                        // cancelled or declined rows left out
    std::vector<UnreadableRow> unreadable_rows = {};  // imported only without them, with the user's word
    // Per preview row, the booking as it will be stored; nothing where the row cannot be read.
    std::vector<std::optional<TransactionRecord>> preview_records = {};
    QString layout_name;  // recognised layout, or "zugeordnet"
    int header_line = 0;  // 1-based line taken as header; 0 without header line
    QString own_iban;
    QString detected_encoding;  // delimited text: what the reading used
    QString detected_separator;
    // The file checked against its own balances: empty when they agree or it states none.
    QString balance_warning;
};

// ".xlsx", ".xlsm", ".xltx" and ".xltm" are workbooks; everything else is delimited text.
bool is_workbook_path(const QString& path);

// The sheet "Buchungen", else the first, as an import table (normalised,
// validated, adapted). Throws ImportErrorFriendly.
ImportTable read_xlsx_import_table(const QString& path);

ImportTable read_import_table(const QString& path, const ImportOptions& options);
// read_import_table with the given or else the remembered options; every cell is text.
ImportTable prepare_import_table(const QString& path, const std::optional<ImportOptions>& options = std::nullopt);
// The same for a file whose bytes were read already: delimited text is read
// from them, so it is the very content that was read (workbooks and standard
// statements are read from the file).
ImportTable prepare_import_table(const QString& path, const QByteArray& bytes, const ImportOptions& options);
// The own account's IBAN named by the file, or empty; never fails.
QString statement_own_iban(const QString& path, const std::optional<ImportOptions>& options = std::nullopt);
// "Erkanntes Format: DKB | Kopfzeile: Zeile 5 | Zeichensatz: UTF-8 | Trennzeichen: Semikolon (;)";
// the parts that are unknown are left out, empty without a layout.
QString detected_format_text(const QString& layout_name, int header_line, const QString& encoding,
                             const QString& separator);
// What reading the file's first records detects, as that text; never fails (empty then).
QString statement_detection_text(const QString& path, const std::optional<ImportOptions>& options = std::nullopt);

ImportPreviewResult preview_csv(const QString& file_path, int limit = 20,
                                const std::optional<ImportOptions>& options = std::nullopt);

}  // namespace import_service
