#pragma once
// Dates written with slashes or dashes ("03/04/2026", "03-04-2026") are read
// in one order per column, decided from all its cells: a first part above 12
// proves day first, a second part above 12 month first; otherwise German
// exports are day first. Dotted and ISO dates are left as they are.
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

namespace import_service {

// Rewrites such cells of the column as ISO dates when the date option is
// automatic. Throws ImportErrorFriendly naming both rows when the column
// holds both orders. `header` names the column in that message.
void settle_date_column(ImportTable& table, int column, const QString& header, const ImportOptions& options);

}  // namespace import_service
