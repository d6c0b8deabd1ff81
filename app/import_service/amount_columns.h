#pragma once
// Amounts as the banks write them: the decimal separator decided once per
// column from all its cells, debit/credit pairs and S/H flags turned into one
// signed amount column, every amount checked with its row named.
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

#include <QChar>

#include <optional>

namespace import_service {

// The decimal separator of a column when both separator options are
// automatic; nothing when no cell tells. Throws ImportErrorFriendly naming
// rows when the cells contradict each other. `hint` decides cells like
// "1.450" whose point could be either.
std::optional<QChar> decide_decimal_separator(const ImportTable& table, int column, const QString& header, QChar hint);

struct AmountColumns {
    int amount = -1;   // internal amount column (present after adaptation)
    int balance = -1;  // internal balance column
    int debit = -1, credit = -1, flag = -1;
    QString amount_header, balance_header, debit_header, credit_header;
};

// Rewrites the amount and balance cells so that the row-by-row parsing reads
// each as the column's decision says; fills the amount from debit/credit or
// applies the S/H flag. Throws ImportErrorFriendly "Zeile N: ..." (N from
// table.row_lines).
void settle_amount_columns(ImportTable& table, const AmountColumns& columns, const ImportOptions& options, QChar hint);

}  // namespace import_service
