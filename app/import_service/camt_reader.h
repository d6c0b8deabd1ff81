#pragma once
// Reading ISO 20022 bank statements: camt.053 (end-of-day statement) and
// camt.052 (intraday report), every version of their namespaces. XML through
// QXmlStreamReader with document type definitions refused, so no entity is
// ever declared, resolved or expanded.
#include "app/import_service/statement_booking.h"

#include <QByteArray>

namespace import_service {

// Booked entries become bookings (one per transaction of a batch that gives
// each its amount); pending ones are counted. Throws StatementFormatError.
StatementContent read_camt(const QByteArray& xml);

}  // namespace import_service
