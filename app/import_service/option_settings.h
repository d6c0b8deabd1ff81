#pragma once
// The remembered import options, kept as one JSON text in the settings table.
#include "app/import_service/import_options.h"

namespace import_service {

inline const QString IMPORT_OPTIONS_SETTING = QStringLiteral("import_options_json");

ImportOptions load_import_options();
void save_import_options(const ImportOptions& options);
// The stored JSON text of the options (keys in field order).
QString import_options_json(const ImportOptions& options);
// Options from a stored text; the defaults when it is not a JSON object.
ImportOptions import_options_from_json(const QString& json);

}  // namespace import_service
