#pragma once
// The import table: text cells under the internal column names, built the
// same way from delimited text and from workbooks.
#include "app/import_service/stated_balances.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace import_service {

// A row that cannot be read, by its line as a spreadsheet program shows it.
struct UnreadableRow {
    int line = 0;
    QString reason;  // "Ungültiger Betrag: abc"
    QString text() const { return QStringLiteral("Zeile %1: %2").arg(line).arg(reason); }
    bool operator==(const UnreadableRow&) const = default;
};

struct ImportTable {
    QStringList columns;
    std::vector<QStringList> rows;  // a row may be shorter than `columns` until adapted
    // Per row, its line as a spreadsheet program numbers it (1-based); empty
    // when the reader does not know (workbooks), then the header is line 1.
    std::vector<int> row_lines;
    int pending_skipped = 0;    // rows left out as pending
    int cancelled_skipped = 0;  // rows left out as cancelled or declined
    // Rows that cannot be read, taken out of `rows`: the import refuses the
    // file unless the user agreed to go on without them.
    std::vector<UnreadableRow> unreadable_rows = {};
    QString own_iban;              // the file's own account IBAN when found
    QString layout_name;           // the recognised layout, or "zugeordnet" for the user's assignment
    int header_line = 0;           // 1-based; 0 when the file has no header line
    bool bank_categories = false;  // a category column holds the bank's categories, not the user's
    // For delimited text: the option values the reading succeeded with ("utf-8", ";").
    QString detected_encoding;
    QString detected_separator;
    // The balances the file states itself: lines above or below the table, a statement's opening and closing.
    std::vector<StatedBalance> balances;

    // The spreadsheet line of a row.
    int line_of(int row) const { return row >= 0 && size_t(row) < row_lines.size() ? row_lines[size_t(row)] : row + 2; }

    int row_count() const { return int(rows.size()); }
    int column_index(const QString& column) const { return int(columns.indexOf(column)); }
    // The cell text; empty for a missing column or cell.
    QString cell(int row, const QString& column) const;
    // One row as a map from each column name to its text.
    QMap<QString, QString> row_map(int row) const;
};

// Normalised header -> internal column name. No other spelling is recognised.
extern const std::vector<std::pair<QString, QString>> CSV_COLUMN_MAP;
extern const QStringList BANK_REQUIRED_COLUMNS;
extern const QStringList OPTIONAL_IMPORT_COLUMNS;

// Trimmed, lower-cased, inner white-space runs as one blank.
QString normalize_column_name(const QString& header);
// Renames every recognised header to its internal name; others stay as read.
void normalize_columns(ImportTable& table);
// Throws ImportErrorFriendly with the first missing-column message.
void validate_required_columns(const ImportTable& table);
// Pads rows, appends missing internal columns, fills dates and currency and
// drops empty rows.
void adapt_import_table(ImportTable& table);

}  // namespace import_service
