#pragma once
// What a column's cells hold, so that a header word is believed only over
// cells that fit it: dates under a date, amounts under an amount, IBANs (by
// their checksum) under an IBAN.
#include <QString>
#include <QStringList>

#include <vector>

namespace import_service {

// -1 for a debit mark ("S", "Soll", "Debit", "Belastung"), 1 for a credit
// mark ("H", "Haben", "Credit", "Gutschrift"), 0 for anything else.
int debit_credit_sign(const QString& cell);
bool is_debit_credit_mark(const QString& cell);

// The IBAN's check digits are right (ISO 7064 mod 97); blanks do not count.
bool is_valid_iban(const QString& text);

// The cells of one column in the rows below a header.
QStringList column_cells(const std::vector<QStringList>& rows, int column);

// The non-blank cells fit the field (an internal column name or a
// header_vocabulary field). Without any non-blank cell there is nothing
// against the header.
// `share` (0..1) of them must fit; a negative share takes the field's usual
// one; 0 asks only for one fitting cell.
bool cells_fit_field(const QString& field, const QStringList& cells, double share = -1.0);

// At least `minimum` non-blank cells, all the same text: the account's own
// number, IBAN, name or card, not a counterparty.
bool one_value_on_every_row(const QStringList& cells, int minimum = 3);

}  // namespace import_service
