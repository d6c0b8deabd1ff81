#pragma once
// Reading statement files, records, import runs and rule matching.
#include "app/import_service/csv_reader.h"
#include "app/import_service/errors.h"
#include "app/import_service/import_accounts.h"
#include "app/import_service/import_options.h"
#include "app/import_service/import_runs.h"
#include "app/import_service/import_table.h"
#include "app/import_service/option_settings.h"
#include "app/import_service/rule_matching.h"
#include "app/import_service/statement_files.h"
#include "app/import_service/transaction_record.h"
#include "app/import_service/xlsx_reader.h"
