#pragma once
// Reading statement files, records, import runs and rule matching.

namespace import_service {}
