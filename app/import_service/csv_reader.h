#pragma once
// Reading delimited text: decoding in the candidate encodings, splitting into
// rows with double-quote quoting, and the nested attempt loop.
#include "app/import_service/column_assignment.h"
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace import_service {

QStringList candidate_encodings(const QString& encoding);
// The encodings tried for these bytes: the candidates, with UTF-16 first
// when the bytes show it (a byte order mark, or a NUL in every second byte of
// plain text). Throws ImportErrorFriendly for UTF-16 cut inside a character.
QStringList encodings_to_try(const QByteArray& bytes, const QString& encoding);
QStringList candidate_separators(const QString& separator);

// The whole text in the encoding, or nothing when a byte sequence is invalid in
// it. Both UTF-8 candidates skip a leading byte order mark; "utf-16" takes
// the byte order from its mark or, without one, from where the NULs stand.
std::optional<QString> decode_text(const QByteArray& bytes, const QString& encoding);
// UTF-8 after an optional byte order mark, or nothing when it is no UTF-8. A
// large text is decoded in pieces of about `bytes_per_piece` bytes at once.
inline constexpr qsizetype DECODE_BYTES_PER_PIECE = 4 << 20;
std::optional<QString> decode_utf8(const QByteArray& bytes, qsizetype bytes_per_piece = DECODE_BYTES_PER_PIECE);

// Splits decoded text into a header and rows. Nothing when the text has no
// header, a quote is left open, or a row has more fields than the header.
// Texts of `parallel_from` characters or more are read in pieces at once.
inline constexpr qsizetype PARALLEL_PARSE_FROM = 1 << 20;
std::optional<ImportTable> parse_delimited_text(const QString& text, QChar separator,
                                                qsizetype parallel_from = PARALLEL_PARSE_FROM);

// Largest delimited file that is read at all (the import is measured up to a
// million rows, about 130 MB).
inline constexpr qint64 MAX_CSV_BYTES = 200LL * 1024 * 1024;
// Largest workbook file, checked before it is read: its parts may unpack to no more.
inline constexpr qint64 MAX_WORKBOOK_BYTES = 200LL * 1024 * 1024;
// Largest camt, MT940 or ZIP file, and all of a ZIP's members unpacked: a
// year of a busy club account is far below 10 MB.
inline constexpr qint64 MAX_BANK_STATEMENT_BYTES = 50LL * 1024 * 1024;
// Refuses, before anything is opened, what is not a regular file (a folder, a
// pipe, a device) and a file above the limit of its kind. Throws ImportErrorFriendly.
void check_statement_file(const QString& path);
// The file's bytes after check_statement_file; a read error is a German refusal.
QByteArray read_statement_bytes(const QString& path);

// The user's stored assignment for a key of column_assignment_key.
using AssignmentLookup = std::function<std::optional<ColumnAssignment>(const QString& key)>;

// Reads a statement in delimited text: the first encoding that decodes; the
// configured separator first, then the others; the header is the first of the
// first records that names a date, an amount and a description. Without one,
// a stored assignment of the file's shape is used, else ColumnAssignmentNeeded.
ImportTable read_csv_robust(const QString& path, const ImportOptions& options);
// The same for a file whose bytes were read already.
ImportTable read_csv_robust(const QByteArray& bytes, const ImportOptions& options);
ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options);
// The layout read_csv_robust would recognise and the file's own IBAN, found
// from the first records when the header is known. Throws ImportErrorFriendly.
struct StatementHead {
    QString layout_name;
    QString own_iban;
    QString encoding;  // the option values the header was found with
    QString separator;
    int header_line = 0;
};
StatementHead read_statement_head(const QString& path, const ImportOptions& options);
ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options, const AssignmentLookup& lookup);

}  // namespace import_service
