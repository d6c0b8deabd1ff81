/*
 * Turns a table as read from a file into the shape the import works on: headers get internal
 * names, the needed columns are checked, and the rows are completed, filled and thinned in place.
 * All steps find their columns by name in the table itself, so the renaming has to come first; the
 * check and the adapting know internal names only. The check belongs before the adapting, which
 * appends each missing internal column and would let a table without amounts pass.
 */
#include "app/import_service/import_table.h"

#include "app/import_service/errors.h"
#include "app/import_service/row_chunks.h"
#include "app/slices.h"
#include "app/text.h"

namespace import_service {

// The keys are compared with the result of normalize_column_name(), so a new key must be written
// in lower case with single blanks or it will not match. Two keys may share one internal name.
const std::vector<std::pair<QString, QString>> CSV_COLUMN_MAP = {
    {QStringLiteral("buchungstag"), QStringLiteral("booking_date")},
    {QStringLiteral("valutadatum"), QStringLiteral("value_date")},
    {QStringLiteral("name zahlungsbeteiligter"), QStringLiteral("party_name")},
    {QStringLiteral("iban zahlungsbeteiligter"), QStringLiteral("party_iban")},
    {QStringLiteral("bic (swift-code) zahlungsbeteiligter"), QStringLiteral("party_bic")},
    {QStringLiteral("buchungstext"), QStringLiteral("booking_text")},
    {QStringLiteral("verwendungszweck"), QStringLiteral("purpose")},
    {QStringLiteral("betrag"), QStringLiteral("amount")},
    // Templates of older versions wrote "Waehrung", newer ones "Währung".
    {QStringLiteral("waehrung"), QStringLiteral("currency")},
    {QStringLiteral("währung"), QStringLiteral("currency")},
    {QStringLiteral("saldo nach buchung"), QStringLiteral("balance_after")},
    {QStringLiteral("kategorie"), QStringLiteral("category_name")},
    {QStringLiteral("konto"), QStringLiteral("account_name")},
    {QStringLiteral("notiz"), QStringLiteral("note")},
    {QStringLiteral("belegnummer"), QStringLiteral("receipt_number")},
};

// These columns are sure to exist after adapt_import_table(), not in the file:
// validate_required_columns() asks for far less. Missing ones are appended in this order.
const QStringList BANK_REQUIRED_COLUMNS = {
    QStringLiteral("booking_date"),  QStringLiteral("value_date"), QStringLiteral("party_name"),
    QStringLiteral("party_iban"),    QStringLiteral("party_bic"),  QStringLiteral("booking_text"),
    QStringLiteral("purpose"),       QStringLiteral("amount"),     QStringLiteral("currency"),
    QStringLiteral("balance_after"),
};

const QStringList OPTIONAL_IMPORT_COLUMNS = {
    QStringLiteral("category_name"),
    QStringLiteral("account_name"),
    QStringLiteral("note"),
    QStringLiteral("receipt_number"),
};

QString ImportTable::cell(int row, const QString& column) const {
    const int col = column_index(column);
    if (col < 0 || row < 0 || row >= row_count()) return QString();
    return rows[size_t(row)].value(col);
}

// A row shorter than the header still yields all column names, the missing cells as empty text; a
// row number out of range yields an empty map.
QMap<QString, QString> ImportTable::row_map(int row) const {
    QMap<QString, QString> map;
    if (row < 0 || row >= row_count()) return map;
    const QStringList& cells = rows[size_t(row)];
    // Reverse order, so that with a repeated header the first column wins, like column_index().
    for (int col = int(columns.size()) - 1; col >= 0; --col) map.insert(columns[col], cells.value(col));
    return map;
}

QString normalize_column_name(const QString& header) {
    return text::collapse_whitespace(text::lower(text::trim(header)));
}

void normalize_columns(ImportTable& table) {
    for (QString& column : table.columns) {
        const QString normalized = normalize_column_name(column);
        // No internal name is itself a key, so a table that already has internal names passes
        // unchanged.
        for (const auto& [key, internal] : CSV_COLUMN_MAP) {
            if (key == normalized) {
                column = internal;
                break;
            }
        }
    }
}

void validate_required_columns(const ImportTable& table) {
    const QStringList& c = table.columns;
    if (!c.contains(QStringLiteral("amount"))) {
        throw ImportErrorFriendly(QStringLiteral("Die Importdatei enthält keine Betrag-Spalte."));
    }
    // One of the two dates is enough, because adapt_import_table() copies a filled date into the
    // blank one.
    if (!c.contains(QStringLiteral("booking_date")) && !c.contains(QStringLiteral("value_date"))) {
        throw ImportErrorFriendly(QStringLiteral("Die Importdatei benötigt mindestens Buchungstag oder Valutadatum."));
    }
    if (!c.contains(QStringLiteral("purpose")) && !c.contains(QStringLiteral("party_name")) &&
        !c.contains(QStringLiteral("booking_text"))) {
        throw ImportErrorFriendly(
            QStringLiteral("Die Importdatei benötigt mindestens eine beschreibende Spalte, z. B. Name "
                           "Zahlungsbeteiligter, Buchungstext oder Verwendungszweck."));
    }
}

void adapt_import_table(ImportTable& table) {
    // Missing internal columns go to the end, filled with empty text.
    for (const QStringList* list : {&BANK_REQUIRED_COLUMNS, &OPTIONAL_IMPORT_COLUMNS}) {
        for (const QString& column : *list) {
            if (!table.columns.contains(column)) table.columns.append(column);
        }
    }
    // Width and positions are taken after the appending above, so none of the positions is -1 and
    // the unchecked accesses below hit existing cells.
    const int width = int(table.columns.size());
    const int booking = table.column_index(QStringLiteral("booking_date"));
    const int value = table.column_index(QStringLiteral("value_date"));
    const int currency = table.column_index(QStringLiteral("currency"));
    // Cells that do not make a row a booking: a line with nothing but a balance, account name or
    // currency is dropped. Currency has to be among them, since the fill-in below would otherwise
    // give each empty row content.
    std::vector<bool> counts_for_content(size_t(width), true);
    for (const char* name : {"currency", "account_name", "balance_after"}) {
        counts_for_content[size_t(table.column_index(QString::fromLatin1(name)))] = false;
    }
    const QString eur = QStringLiteral("EUR");

    // Row by row in pieces at once; then the rows without content are dropped in order.
    auto adapt_row = [&](QStringList& row) {
        // Only short rows change; surplus cells of a longer row stay but are not looked at for
        // content.
        if (row.size() < width) {
            row.reserve(width);
            while (row.size() < width) row.append(QString());
        }
        // Both fill-ins are decided on the cells as read, before either copy.
        const bool booking_blank = text::is_blank(row[booking]);
        const bool value_blank = text::is_blank(row[value]);
        if (booking_blank && !value_blank)
            row[booking] = row[value];
        else if (value_blank && !booking_blank)
            row[value] = row[booking];
        if (row[currency].isEmpty()) row[currency] = eur;
        for (int col = 0; col < width; ++col) {
            if (counts_for_content[size_t(col)] && !text::is_blank(row[col])) return true;
        }
        return false;
    };
    // One char per row, not vector<bool>: there neighbouring flags share memory, and slices
    // writing at the same time would overwrite each other's results.
    std::vector<char> has_content(table.rows.size(), 0);
    slices::for_slices_rethrowing(table.rows.size(), size_t(row_chunk_count(table.row_count())),
                                  [&](size_t, size_t from, size_t to) {
                                      for (size_t index = from; index < to; ++index)
                                          has_content[index] = adapt_row(table.rows[index]);
                                  });

    // Line numbers move along only when there is one per row; a reader that does not know them
    // leaves the list empty.
    const bool has_lines = table.row_lines.size() == table.rows.size();
    size_t kept = 0;
    for (size_t index = 0; index < table.rows.size(); ++index) {
        if (!has_content[index]) continue;
        // Closes the gaps in file order. With content in rows 0 and 2 only, row 0 stays, row 2
        // moves to place 1 and the table shrinks to two rows.
        if (kept != index) {
            table.rows[kept] = std::move(table.rows[index]);
            if (has_lines) table.row_lines[kept] = table.row_lines[index];
        }
        ++kept;
    }
    table.rows.resize(kept);
    if (has_lines) table.row_lines.resize(kept);
}

}  // namespace import_service
