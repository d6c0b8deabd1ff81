#pragma once
// The banks' standard statement formats: camt.053 and camt.052 XML (also
// several in one ZIP) and MT940 text, read into the same import table as the
// delimited and workbook files.
#include "app/import_service/import_table.h"

#include <QByteArray>
#include <QString>

namespace import_service {

struct StandardStatement {
    ImportTable table;        // adapted like the other readers' tables (adapt_import_table), cells as text
    int pending_skipped = 0;  // entries not booked (PDNG / pending), skipped
    QString own_iban;         // the account's own IBAN (camt Acct/Id/IBAN, MT940 :25: when it is an IBAN)
    QString format_name;      // "camt.053", "camt.052" or "MT940"
};

// By file name ending (.xml, .zip, .sta, .mt940) and, for .txt, by content (an MT940 ":20:" start).
bool is_standard_statement_file(const QString& path);
// Throws ImportErrorFriendly with a German message naming the file and, where it can, the ZIP entry or line.
StandardStatement read_standard_statement(const QString& path);
// The same of bytes already read from `path` (whose name gives the kind).
StandardStatement read_standard_statement(const QString& path, const QByteArray& bytes);

}  // namespace import_service
