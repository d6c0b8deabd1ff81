#pragma once
// Dates and amounts of statement cells, as the import options read them.
#include "app/import_service/import_options.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace import_service {

// date_format value -> patterns tried, in order.
extern const std::vector<std::pair<QString, QStringList>> DATE_FORMAT_MAP;

// Whole-text match of one strptime-style pattern (%d %m %Y %y %H %M %S; a blank
// matches one or more white-space characters). An ISO date, or nothing.
std::optional<QString> match_date_pattern(const QString& text, const QString& pattern);
// ISO 8601 date or date-time (calendar or week date, extended or basic form).
std::optional<QString> parse_iso8601_date(const QString& text);

// An ISO date, or nothing for a blank text. Throws ImportErrorFriendly.
std::optional<QString> parse_date(const QString& value, const ImportOptions& options);
// Throws ImportErrorFriendly.
double parse_amount(const QString& value, const ImportOptions& options);
std::optional<QChar> detect_decimal_separator(const QString& text, const QString& configured);
QList<QChar> detect_thousands_chars(const QString& configured, std::optional<QChar> decimal, const QString& text);

}  // namespace import_service
