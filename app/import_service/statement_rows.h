#pragma once
// From the rows under a recognised (or assigned) header to the import table:
// internal column names, balance lines after the bookings, pending rows,
// amounts, the counterparty by direction, the purpose proper, and every
// date checked with its row named.
#include "app/import_service/bank_layouts.h"
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

#include <QStringList>

#include <vector>

namespace import_service {

inline const QString ASSIGNED_LAYOUT_NAME = QStringLiteral("zugeordnet");

// `table` holds the header as read and the rows below it with their lines;
// `preamble` the records above the header. Throws ImportErrorFriendly.
void finish_statement_table(ImportTable& table, const HeaderMapping& mapping, const std::vector<QStringList>& preamble,
                            const ImportOptions& options);

}  // namespace import_service
