/*
 * Turns a statement file into an import table and builds the preview from that table. One
 * dispatcher picks the reader: standard bank format, Excel workbook, or delimited text.
 * read_import_table returns the reader's table as it is, while both prepare_import_table overloads
 * also pad short rows to the full column count. The preview works on the prepared table of the
 * whole file, so its counts and balance warning cover more than the rows shown. statement_own_iban
 * and statement_detection_text read the file separately and turn a failure into an empty string.
 */
#include "app/import_service/statement_files.h"
#include "app/import_service/stated_balances.h"

#include "app/import_service/csv_reader.h"
#include "app/import_service/errors.h"
#include "app/import_service/option_settings.h"
#include "app/import_service/standard_statements.h"
#include "app/import_service/xlsx_reader.h"
#include "app/native_paths.h"
#include "app/text.h"

#include <QFileInfo>

namespace import_service {

namespace {

// One text for every technical failure: a sheet over the cell limit, memory running out, or an
// exception from the workbook reader.
const QString EXCEL_FAILURE =
    QStringLiteral("Die Excel-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Dateiformat und Spaltenstruktur.");

// Largest import table a workbook may give, padding included.
const qint64 MAX_TABLE_CELLS = XlsxLimits{}.max_cells;

// One past the last cell with text; 0 for a row without text.
size_t used_width(const std::vector<XlsxCell>& row) {
    // c is one past the cell being tested, so the unsigned counter stops at 0 instead of wrapping.
    // Texts "A", "", "C", "" give 3: the gap counts, the empty tail does not.
    for (size_t c = row.size(); c > 0; --c) {
        if (!row[c - 1].text.isEmpty()) return c;
    }
    return 0;
}

// The first row with text becomes the header, wherever it stands; a sheet without text gives a
// table with no columns. Rows are first only measured and copied afterwards, so an oversized sheet
// is refused before its cells are duplicated.
ImportTable table_from_sheet(const XlsxSheet& sheet) {
    ImportTable table;
    size_t first = 0;
    while (first < sheet.rows.size() && used_width(sheet.rows[first]) == 0) ++first;
    if (first == sheet.rows.size()) return table;
    // Only cells with text count: formatting alone stretches a sheet to
    // column XFD and row 1048576. Rows without text would be dropped by
    // adaptation anyway; dropping them here keeps the padding small.
    size_t width = used_width(sheet.rows[first]);
    std::vector<size_t> data_rows;
    for (size_t r = first + 1; r < sheet.rows.size(); ++r) {
        const size_t used = used_width(sheet.rows[r]);
        if (used == 0) continue;
        // A data row may be wider than the header; the extra columns then get generated names
        // below.
        width = std::max(width, used);
        data_rows.push_back(r);
    }
    // The + 1 counts the header row: 10 columns and 999 data rows make 10,000 cells. The bound is
    // on the full rectangle because short rows are padded to it later.
    if (qint64(width) * qint64(data_rows.size() + 1) > MAX_TABLE_CELLS) throw ImportErrorFriendly(EXCEL_FAILURE);
    const auto& header = sheet.rows[first];
    for (size_t c = 0; c < width; ++c) {
        // The number in a generated name is the zero-based column index, so a blank third header
        // becomes "Unnamed: 2".
        QString name = c < header.size() ? header[c].text : QString();
        // A column without a header still has to be addressable.
        if (name.isEmpty()) name = QStringLiteral("Unnamed: %1").arg(c);
        table.columns.append(name);
    }
    table.rows.reserve(data_rows.size());
    for (size_t r : data_rows) {
        const auto& row = sheet.rows[r];
        QStringList cells;
        cells.reserve(qsizetype(width));
        // No text is lost by stopping at width, since it is the widest used row. A row stored
        // shorter stays short here; padded() fills it for callers of prepare_import_table.
        for (size_t c = 0; c < std::min(width, row.size()); ++c) cells.append(row[c].text);
        table.rows.push_back(std::move(cells));
    }
    return table;
}

}  // namespace

bool is_workbook_path(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("xltx") ||
           suffix == QLatin1String("xltm");
}

ImportTable read_xlsx_import_table(const QString& path) {
    ImportTable table;
    try {
        XlsxWorkbook workbook(path);
        const QStringList names = workbook.sheet_names();
        if (names.isEmpty()) {
            throw ImportErrorFriendly(QStringLiteral("Die Excel-Datei enthält keine Tabellenblätter."));
        }
        // The sheet name must match exactly, including case; indexOf gives -1 otherwise and the
        // first sheet is taken.
        int index = int(names.indexOf(QStringLiteral("Buchungen")));
        if (index < 0) index = 0;
        table = table_from_sheet(workbook.read_sheet(index));
    } catch (const ImportErrorFriendly&) {
        // This handler comes before the general ones so that a specific message, such as the one
        // for a workbook without sheets, is not replaced by EXCEL_FAILURE.
        throw;
    } catch (const std::bad_alloc&) {
        throw ImportErrorFriendly(EXCEL_FAILURE);
    } catch (const std::exception&) {
        throw ImportErrorFriendly(EXCEL_FAILURE);
    }
    // These steps stand outside the try block, so what they throw reaches the caller with its own
    // message. Names are normalised before the check for required columns.
    normalize_columns(table);
    validate_required_columns(table);
    adapt_import_table(table);
    return table;
}

namespace {

// The standard formats carry their own encoding, dates and amounts; the CSV options do not apply.
// From the bytes already read when there are any: a statement is held once, not twice.
ImportTable standard_statement_table(const QString& path, const QByteArray* bytes) {
    StandardStatement statement = bytes ? read_standard_statement(path, *bytes) : read_standard_statement(path);
    // The preview sees only the table, so the statement's facts are copied into it before it is
    // moved out.
    statement.table.pending_skipped = statement.pending_skipped;
    statement.table.own_iban = statement.own_iban;
    statement.table.layout_name = statement.format_name;
    return std::move(statement.table);
}

}  // namespace

namespace {

// The file's table by its kind; `read_csv` reads delimited text.
template <typename ReadCsv>
ImportTable read_table_by_kind(const QString& path, ReadCsv&& read_csv, const QByteArray* bytes = nullptr) {
    // The file check runs before any reader. The standard format is tested before the workbook
    // suffix, and delimited text takes whatever is left, so read_csv is called only then. Bytes
    // already read go to the standard reader; the workbook branch ignores them and opens the path
    // again.
    check_statement_file(path);
    if (is_standard_statement_file(path)) return standard_statement_table(path, bytes);
    if (is_workbook_path(path)) return read_xlsx_import_table(path);
    return read_csv();
}

// Lets later code index each column in a row directly. Rows longer than the header are left as
// they are.
ImportTable padded(ImportTable table) {
    const qsizetype width = table.columns.size();
    for (QStringList& row : table.rows) {
        while (row.size() < width) row.append(QString());
    }
    return table;
}

}  // namespace

ImportTable read_import_table(const QString& path, const ImportOptions& options) {
    return read_table_by_kind(path, [&] { return read_csv_robust(path, options); });
}

ImportTable prepare_import_table(const QString& path, const std::optional<ImportOptions>& options) {
    return padded(read_import_table(path, options ? *options : load_import_options()));
}

ImportTable prepare_import_table(const QString& path, const QByteArray& bytes, const ImportOptions& options) {
    return padded(read_table_by_kind(
        path, [&] { return read_csv_robust(bytes, options); }, &bytes));
}

ImportPreviewResult preview_csv(const QString& file_path, int limit, const std::optional<ImportOptions>& options) {
    if (!native_paths::exists(file_path)) {
        throw ImportErrorFriendly(QStringLiteral("Die ausgewählte Datei wurde nicht gefunden."));
    }
    // Settled once, so that reading, record building and the balance check below all use the same
    // options.
    const ImportOptions used = options ? *options : load_import_options();
    const ImportTable table = prepare_import_table(file_path, used);
    ImportPreviewResult result;
    result.file_name = QFileInfo(file_path).fileName();
    result.row_count = table.row_count();
    result.preview_columns = table.columns;
    // A negative limit shows no rows, and a limit of 20 on a table of 3 rows shows 3.
    const int shown = std::min(std::max(limit, 0), table.row_count());
    for (int r = 0; r < shown; ++r) {
        result.preview_rows.push_back(table.row_map(r));
        try {
            // Each shown row adds exactly one entry, a record or nothing, so preview_records and
            // preview_rows share their index. One bad row does not end the preview.
            result.preview_records.emplace_back(build_transaction_record(result.preview_rows.back(), used));
        } catch (const ImportErrorFriendly&) {
            result.preview_records.emplace_back(std::nullopt);
        }
    }
    result.options_description = is_standard_statement_file(file_path)
                                     ? QStringLiteral("Format: %1").arg(table.layout_name)
                                     : used.to_display_text();
    result.pending_skipped = table.pending_skipped;
    result.cancelled_skipped = table.cancelled_skipped;
    result.unreadable_rows = table.unreadable_rows;
    result.layout_name = table.layout_name;
    result.header_line = table.header_line;
    result.own_iban = table.own_iban;
    result.detected_encoding = table.detected_encoding;
    result.detected_separator = table.detected_separator;
    // Checked over the whole table, so a contradiction below the last shown row is reported too.
    result.balance_warning = check_table_balances(table, used).message;
    return result;
}

QString statement_own_iban(const QString& path, const std::optional<ImportOptions>& options) {
    try {
        if (is_standard_statement_file(path)) return read_standard_statement(path).own_iban;
        if (is_workbook_path(path)) return QString();
        // For delimited text only the head is read, whereas a standard statement above is read in
        // full. A workbook gives an empty result without being opened.
        return read_statement_head(path, options ? *options : load_import_options()).own_iban;
    } catch (const std::exception&) {
        return QString();
    }
}

QString detected_format_text(const QString& layout_name, int header_line, const QString& encoding,
                             const QString& separator) {
    if (layout_name.isEmpty()) return QString();
    QString text = QStringLiteral("Erkanntes Format: %1").arg(layout_name);
    text += header_line > 0 ? QStringLiteral(" | Kopfzeile: Zeile %1").arg(header_line)
                            : QStringLiteral(" | ohne Kopfzeile");
    // The separator is shown only together with the encoding; without an encoding both are left
    // out.
    if (!encoding.isEmpty()) {
        text += QStringLiteral(" | Zeichensatz: %1 | Trennzeichen: %2")
                    .arg(label_for(ENCODING_LABELS, encoding), text::trim(label_for(SEPARATOR_LABELS, separator)));
    }
    return text;
}

QString statement_detection_text(const QString& path, const std::optional<ImportOptions>& options) {
    try {
        if (is_standard_statement_file(path)) {
            // A standard format gets its name alone, as header line, encoding and separator are
            // details of delimited text.
            return QStringLiteral("Erkanntes Format: %1").arg(read_standard_statement(path).format_name);
        }
        if (is_workbook_path(path)) return QString();
        const StatementHead head = read_statement_head(path, options ? *options : load_import_options());
        return detected_format_text(head.layout_name, head.header_line, head.encoding, head.separator);
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace import_service
