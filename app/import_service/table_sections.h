#pragma once
// A file may hold more than one table, one below the other, each under a
// title line of its own and its own header ("Umsätze Girokonto" ... then
// "Umsätze Kreditkarte" ...). The rows below the first header are cut there.
#include "app/import_service/import_table.h"

#include <QStringList>

#include <vector>

namespace import_service {

struct TableSection {
    QStringList header;
    int header_line = 0;
    ImportTable rows;  // the rows below the header, with their lines; columns: the header
};

// Takes every later table out of `table` (rows as read, under its header):
// a title line (one or two cells, no date) directly followed by a line that
// is a header of its own starts one. The title lines are dropped.
std::vector<TableSection> split_off_sections(ImportTable& table);

// Appends the bookings of a finished later table to the finished first one,
// by column name; its pending, cancelled and unreadable rows count too.
void append_section(ImportTable& into, const ImportTable& section);

}  // namespace import_service
