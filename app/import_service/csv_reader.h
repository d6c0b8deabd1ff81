#pragma once
// Reading delimited text: decoding in the candidate encodings, splitting into
// rows with double-quote quoting, and the nested attempt loop.
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace import_service {

QStringList candidate_encodings(const QString& encoding);
QStringList candidate_separators(const QString& separator);

// The whole text in the encoding, or nothing when a byte sequence is invalid in
// it. Both UTF-8 candidates skip a leading byte order mark.
std::optional<QString> decode_text(const QByteArray& bytes, const QString& encoding);

// Splits decoded text into a header and rows. Nothing when the text has no
// header, a quote is left open, or a row has more fields than the header.
// Texts of `parallel_from` characters or more are read in pieces at once.
inline constexpr qsizetype PARALLEL_PARSE_FROM = 1 << 20;
std::optional<ImportTable> parse_delimited_text(const QString& text, QChar separator,
                                                qsizetype parallel_from = PARALLEL_PARSE_FROM);

// Reads a delimited text file with the candidate encodings and separators;
// the first attempt that passes parsing and validation wins.
ImportTable read_csv_robust(const QString& path, const ImportOptions& options);
ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options);

}  // namespace import_service
