#pragma once
// Reading SWIFT MT940 account statements in the German banks' variant: the
// fields :20: :25: :28C: :60F: :61: :86: :62F:, several statements per file,
// and the structured sub-fields (?00, ?20 ...) of :86:.
#include "app/import_service/statement_booking.h"

#include <QByteArray>

namespace import_service {

// True when the first line with text starts an MT940 statement (":20:").
bool looks_like_mt940(const QByteArray& bytes);

// UTF-8, else ISO-8859-1; CR LF or LF. Throws StatementFormatError.
StatementContent read_mt940(const QByteArray& bytes);

}  // namespace import_service
