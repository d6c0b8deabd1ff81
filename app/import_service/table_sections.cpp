/*
 * Cuts further tables out of the rows read under one header, and later joins their finished rows
 * back onto the first table. The split looks for a short title row directly above a row that
 * map_header accepts, moves what lies below into a section of its own, and shortens the given
 * table to the rows above the topmost such title. Joining matches columns by name, so it belongs
 * after both tables have got their final column names.
 */
#include "app/import_service/table_sections.h"

#include "app/import_service/bank_layouts.h"
#include "app/import_service/errors.h"
#include "app/import_service/field_parsing.h"
#include "app/text.h"

namespace import_service {

namespace {

// Probes with default options; a throw from parse_date means "no date" here and does not end the
// split.
bool is_date_text(const QString& cell) {
    try {
        return parse_date(cell, ImportOptions{}).has_value();
    } catch (const ImportErrorFriendly&) {
        return false;
    }
}

// One or two filled cells, none of them a date or a balance word.
bool filled_cell(const QString& cell) {
    if (cell.isEmpty()) return false;
    const char16_t first = cell.front().unicode();
    if (first > u' ' && first < 0x7F) return true;  // the usual case, without a scan
    return !text::is_blank(cell);
}

bool is_title_row(const QStringList& row) {
    int filled = 0;
    for (const QString& cell : row) {
        if (filled_cell(cell) && ++filled > 2) return false;  // most rows end here, cheaply
    }
    if (filled == 0) return false;
    for (const QString& cell : row) {
        if (!text::is_blank(cell) && (is_date_text(cell) || is_balance_line_word(cell))) return false;
    }
    return true;
}

QStringList without_trailing_blanks(QStringList row) {
    while (!row.isEmpty() && text::is_blank(row.back())) row.removeLast();
    return row;
}

}  // namespace

std::vector<TableSection> split_off_sections(ImportTable& table) {
    std::vector<TableSection> sections;
    // Exclusive end of the rows not yet given away. With 10 rows and titles at 6 and 3, the first
    // pass moves rows 8 and 9, the second only row 5, and the table keeps rows 0 to 2.
    int end = table.row_count();
    // From the end, so that each section's rows end where the next title begins.
    for (int r = table.row_count() - 2; r >= 1; --r) {
        if (!is_title_row(table.rows[size_t(r)])) continue;
        const QStringList header = without_trailing_blanks(table.rows[size_t(r) + 1]);
        if (header.size() < 3 || !map_header(header).is_header()) continue;
        TableSection section;
        section.header = header;
        section.header_line = table.line_of(r + 1);
        section.rows.columns = header;
        for (int i = r + 2; i < end; ++i) {
            // Cells beyond the header's width have no column and are dropped; a shorter row stays
            // short.
            QStringList row = table.rows[size_t(i)];
            while (row.size() > header.size()) row.removeLast();
            section.rows.rows.push_back(std::move(row));
            section.rows.row_lines.push_back(table.line_of(i));
        }
        // The scan runs upwards, so inserting in front restores file order.
        sections.insert(sections.begin(), std::move(section));
        end = r;
    }
    if (end < table.row_count()) {
        table.rows.resize(size_t(end));
        // Only ever shrinks: growing a shorter list would invent line numbers.
        if (table.row_lines.size() > size_t(end)) table.row_lines.resize(size_t(end));
    }
    return sections;
}

void append_section(ImportTable& into, const ImportTable& section) {
    // For each target column its position in the section, or -1, which yields empty cells. Section
    // columns unknown to the target are lost.
    std::vector<int> from(size_t(into.columns.size()), -1);
    for (int c = 0; c < into.columns.size(); ++c) from[size_t(c)] = section.column_index(into.columns[c]);
    for (int r = 0; r < section.row_count(); ++r) {
        QStringList row;
        row.reserve(into.columns.size());
        for (const int c : from) row.append(c >= 0 ? section.rows[size_t(r)].value(c) : QString());
        into.rows.push_back(std::move(row));
        into.row_lines.push_back(section.line_of(r));
    }
    into.pending_skipped += section.pending_skipped;
    into.cancelled_skipped += section.cancelled_skipped;
    into.unreadable_rows.insert(into.unreadable_rows.end(), section.unreadable_rows.begin(),
                                section.unreadable_rows.end());
    if (into.own_iban.isEmpty()) into.own_iban = section.own_iban;
}

}  // namespace import_service
