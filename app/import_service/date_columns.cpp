/*
 * Rewrites the slashed and dashed dates of one table column in place as ISO dates, after the
 * column as a whole has settled whether day or month comes first. A first pass gathers evidence
 * from the cells, since a part above 12 cannot be a month. Contradicting rows end in an exception
 * before any cell has changed; otherwise a second pass applies the one order throughout. Cells of
 * another form keep their text.
 */
#include "app/import_service/date_columns.h"

#include "app/import_service/errors.h"

#include <QDate>

namespace import_service {

namespace {

struct SlashedDate {
    int first = 0, second = 0, year = 0;
};

// Most cells are "dd.mm.yyyy" or ISO dates: told apart by three characters, inline.
inline bool surely_not_slashed(const QString& cell) {
    if (cell.size() < 3) return true;
    const QChar* c = cell.constData();
    const bool digit0 = c[0] >= u'0' && c[0] <= u'9';
    const bool digit2 = c[2] >= u'0' && c[2] <= u'9';
    // "12.03.2024" leaves at the dot and "2024-03-12" at its third digit. "1/2/24" also has a
    // digit in third place, so the second character must be checked to keep it for the full parse.
    return digit0 && (c[2] == u'.' || (digit2 && c[1] != u'/' && c[1] != u'-'));
}

// "d/m/y" or "d-m-y" with one or two digits per part and a two- or
// four-digit year, optionally followed by a time; nothing for anything else.
std::optional<SlashedDate> slashed_date(const QString& cell) {
    if (surely_not_slashed(cell)) return std::nullopt;
    const QChar* c = cell.constData();
    const qsizetype n = cell.size();
    qsizetype i = 0;
    while (i < n && c[i] == u' ') ++i;
    // Advances the shared position i and returns how many digits it took; 0 means there was no
    // number.
    auto number = [&](int max_digits, int& value) {
        const qsizetype from = i;
        value = 0;
        while (i < n && i - from < max_digits && c[i] >= u'0' && c[i] <= u'9')
            value = value * 10 + (c[i++].unicode() - u'0');
        return int(i - from);
    };
    SlashedDate d;
    if (number(2, d.first) == 0 || i >= n) return std::nullopt;
    const QChar separator = c[i];
    if (separator != u'/' && separator != u'-') return std::nullopt;
    ++i;
    if (number(2, d.second) == 0 || i >= n || c[i] != separator) return std::nullopt;
    ++i;
    const int year_digits = number(4, d.year);
    if (year_digits != 2 && year_digits != 4) return std::nullopt;
    // Two-digit years pivot at 69: 69 becomes 1969, 68 becomes 2068.
    if (year_digits == 2) d.year += d.year >= 69 ? 1900 : 2000;
    while (i < n && c[i] == u' ') ++i;
    // "1/2/2024 10:15" passes, but "1/2/20245" fails because no space precedes the fifth digit.
    // The time is not parsed, and the rewrite drops it.
    if (i < n && c[i] != u'T' && !(c[i] >= u'0' && c[i] <= u'9' && c[i - 1] == u' ')) return std::nullopt;
    return d;
}

}  // namespace

void settle_date_column(ImportTable& table, int column, const QString& header, const ImportOptions& options) {
    if (column < 0 || options.date_format != QLatin1String("auto")) return;
    int day_first_row = -1, month_first_row = -1;
    bool any = false;
    for (int r = 0; r < table.row_count(); ++r) {
        const QStringList& row = table.rows[size_t(r)];
        if (column >= row.size() || surely_not_slashed(row[column])) continue;
        const std::optional<SlashedDate> d = slashed_date(row[column]);
        if (!d) continue;
        any = true;
        // 25/03/2024 proves day first, 03/25/2024 month first; 03/04/2024 proves neither. The
        // first row of each kind is kept for the message.
        if (d->first > 12 && day_first_row < 0) day_first_row = r;
        if (d->second > 12 && month_first_row < 0) month_first_row = r;
    }
    if (!any) return;
    if (day_first_row >= 0 && month_first_row >= 0) {
        const int a = std::min(day_first_row, month_first_row), b = std::max(day_first_row, month_first_row);
        throw ImportErrorFriendly(
            QStringLiteral("Die Daten der Spalte „%1“ lassen sich nicht einheitlich lesen: Zeile %2 („%3“) und "
                           "Zeile %4 („%5“) stellen Tag und Monat in verschiedener Reihenfolge dar.")
                .arg(header)
                .arg(table.line_of(a))
                .arg(table.rows[size_t(a)].value(column).trimmed())
                .arg(table.line_of(b))
                .arg(table.rows[size_t(b)].value(column).trimmed()));
    }
    // Without evidence the day comes first, so 03/04/2024 becomes 2024-04-03.
    const bool month_first = month_first_row >= 0;
    for (QStringList& row : table.rows) {
        if (column >= row.size() || surely_not_slashed(row[column])) continue;
        const std::optional<SlashedDate> d = slashed_date(row[column]);
        if (!d) continue;
        const int day = month_first ? d->second : d->first;
        const int month = month_first ? d->first : d->second;
        // An impossible date stays as written, for the row check to name.
        if (QDate::isValid(d->year, month, day)) row[column] = QDate(d->year, month, day).toString(Qt::ISODate);
    }
}

}  // namespace import_service
