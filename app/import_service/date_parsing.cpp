// Dates of statement files: the strptime-style pattern table and the ISO 8601 fallback.
#include "app/import_service/errors.h"
#include "app/import_service/field_parsing.h"
#include "app/text.h"

#include <QDate>

namespace import_service {

// parse_date tries the patterns of a list in order and takes the first that matches. The "auto"
// entry has to stay in front, because parse_date takes the front list for an option value it
// doesn't find here. Slash dates are month first in both lists that have them, so 03/04/2024 is 4
// March.
const std::vector<std::pair<QString, QStringList>> DATE_FORMAT_MAP = {
    {QStringLiteral("auto"),
     {QStringLiteral("%d.%m.%Y"), QStringLiteral("%d.%m.%y"), QStringLiteral("%Y-%m-%d"),
      QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("%d.%m.%Y %H:%M:%S"), QStringLiteral("%m/%d/%Y")}},
    {QStringLiteral("dd.mm.yyyy"), {QStringLiteral("%d.%m.%Y"), QStringLiteral("%d.%m.%Y %H:%M:%S")}},
    {QStringLiteral("dd.mm.yy"), {QStringLiteral("%d.%m.%y")}},
    {QStringLiteral("yyyy-mm-dd"), {QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S")}},
    {QStringLiteral("mm/dd/yyyy"), {QStringLiteral("%m/%d/%Y")}},
};

namespace {

// ASCII only, unlike QChar::isDigit: read_digits subtracts '0' from the character, which gives
// nonsense for digits of other scripts.
bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads between min and max ASCII digits (greedy) at pos.
bool read_digits(const QString& s, qsizetype& pos, int min_count, int max_count, int& value) {
    // pos and value change even when too few digits are found, so a caller that wants to go on
    // after a failure needs read_fixed. At most nine digits are asked for in this file, which
    // keeps the value within an int.
    int count = 0;
    value = 0;
    while (count < max_count && pos < s.size() && is_digit(s[pos])) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++count;
    }
    return count >= min_count;
}

// Exactly n digits.
bool read_fixed(const QString& s, qsizetype& pos, int n, int& value) {
    // Works on a copy, so a failed read leaves pos where it was. The value is overwritten either
    // way.
    qsizetype p = pos;
    if (!read_digits(s, p, n, n, value)) return false;
    pos = p;
    return true;
}

QString iso(const QDate& d) {
    // By hand: QDate::toString parses its format text on every call.
    char16_t buf[10];
    const int y = d.year();
    const int m = d.month();
    const int day = d.day();
    // Each place is divided down and cut to one digit: for 2024, 2024 / 100 % 10 gives 0 and 2024
    // / 10 % 10 gives 2.
    buf[0] = char16_t('0' + y / 1000 % 10);
    buf[1] = char16_t('0' + y / 100 % 10);
    buf[2] = char16_t('0' + y / 10 % 10);
    buf[3] = char16_t('0' + y % 10);
    buf[4] = u'-';
    buf[5] = char16_t('0' + m / 10);
    buf[6] = char16_t('0' + m % 10);
    buf[7] = u'-';
    buf[8] = char16_t('0' + day / 10);
    buf[9] = char16_t('0' + day % 10);
    // The buffer has no terminating zero, so the length must be passed.
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

std::optional<QDate> week_date(int year, int week, int day) {
    if (week < 1 || week > 53 || day < 1 || day > 7) return std::nullopt;
    const QDate jan4(year, 1, 4);
    if (!jan4.isValid()) return std::nullopt;
    // 4 January lies in ISO week 1 of its year by definition, so the Monday on or before it starts
    // that week. For 2024-W05-3, 4 January is a Thursday, the Monday is 1 January, and 4 * 7 + 2 =
    // 30 days later is 31 January.
    const QDate week1_monday = jan4.addDays(1 - jan4.dayOfWeek());
    const QDate result = week1_monday.addDays(qint64(week - 1) * 7 + (day - 1));
    int iso_year = 0;
    // Asking the date for its own week catches overruns: 2023-W53-1 lands on 1 January 2024, which
    // is week 1 of 2024, and is refused.
    if (result.weekNumber(&iso_year) != week || iso_year != year) return std::nullopt;  // week 53 of a 52-week year
    return result;
}

// Only checks that the rest of the text from pos is a time of day. Neither time nor offset reaches
// the caller, so 2024-03-05T23:30-05:00 stays 5 March. A text that ends right after the separator
// fails on the hour.
bool parse_iso_time(const QString& s, qsizetype pos) {
    int hour = 0, minute = 0, second = 0, v = 0;
    if (!read_fixed(s, pos, 2, hour) || hour > 23) return false;
    auto at_end = [&] { return pos >= s.size(); };
    // Shares pos with the enclosing function and has to use up the whole rest. No offset at all is
    // fine, Z must be the last character, and minutes and seconds of an offset are optional.
    auto parse_offset = [&]() -> bool {
        if (at_end()) return true;
        if (s[pos] == QLatin1Char('Z') || s[pos] == QLatin1Char('z')) return pos + 1 == s.size();
        if (s[pos] != QLatin1Char('+') && s[pos] != QLatin1Char('-')) return false;
        ++pos;
        int oh = 0, om = 0, os = 0;
        if (!read_fixed(s, pos, 2, oh) || oh > 23) return false;
        if (at_end()) return true;
        const bool colon = s[pos] == QLatin1Char(':');
        if (colon) ++pos;
        if (!read_fixed(s, pos, 2, om) || om > 59) return false;
        if (at_end()) return true;
        // The second colon must be there exactly when the first was: +01:30:15 and +013015 pass,
        // +01:3015 does not.
        if (colon) {
            if (s[pos] != QLatin1Char(':')) return false;
            ++pos;
        }
        if (!read_fixed(s, pos, 2, os) || os > 59) return false;
        if (!at_end() && (s[pos] == QLatin1Char('.'))) {
            ++pos;
            if (!read_digits(s, pos, 1, 9, v)) return false;
        }
        return at_end();
    };
    if (at_end()) return true;
    // An offset may follow the hour directly, as in 14Z or 14+01.
    if (!is_digit(s[pos]) && s[pos] != QLatin1Char(':')) {
        return parse_offset();
    }
    const bool extended = s[pos] == QLatin1Char(':');
    if (extended) ++pos;
    if (!read_fixed(s, pos, 2, minute) || minute > 59) return false;
    if (at_end()) return true;
    if (s[pos] == QLatin1Char(':') || is_digit(s[pos])) {
        // Colons are used throughout or not at all: 14:30:15 and 143015 pass, 14:3015 and 1430:15
        // are refused.
        if (extended != (s[pos] == QLatin1Char(':'))) return false;
        if (extended) ++pos;
        if (!read_fixed(s, pos, 2, second) || second > 59) return false;
        if (at_end()) return true;
        if (s[pos] == QLatin1Char('.') || s[pos] == QLatin1Char(',')) {
            ++pos;
            // The fraction is read past and dropped. A tenth digit would be left over and refused
            // by parse_offset.
            if (!read_digits(s, pos, 1, 9, v)) return false;
        }
    }
    return parse_offset();
}

}  // namespace

std::optional<QString> match_date_pattern(const QString& s, const QString& pattern) {
    qsizetype pos = 0;
    // Fields a pattern doesn't name keep these values.
    int day = 1, month = 1, year = 1900;
    int value = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar p = pattern[i];
        if (p == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar letter = pattern[++i];
            switch (letter.unicode()) {
            case 'd':
                // One digit is enough for day and month, so 5.3.2024 matches as well as
                // 05.03.2024.
                if (!read_digits(s, pos, 1, 2, value) || value < 1 || value > 31) return std::nullopt;
                day = value;
                break;
            case 'm':
                if (!read_digits(s, pos, 1, 2, value) || value < 1 || value > 12) return std::nullopt;
                month = value;
                break;
            case 'Y':
                if (!read_fixed(s, pos, 4, value)) return std::nullopt;
                year = value;
                break;
            case 'y':
                if (!read_fixed(s, pos, 2, value)) return std::nullopt;
                // Two-digit years turn at 69: 68 becomes 2068, 69 becomes 1969.
                year = value >= 69 ? 1900 + value : 2000 + value;
                break;
            case 'H':
                // Times are checked for their range and then dropped, as only the date is
                // returned.
                if (!read_digits(s, pos, 1, 2, value) || value > 23) return std::nullopt;
                break;
            case 'M':
            case 'S':
                if (!read_digits(s, pos, 1, 2, value) || value > 59) return std::nullopt;
                break;
            default:
                return std::nullopt;
            }
        } else if (p == QLatin1Char(' ')) {
            // One blank in the pattern stands for one or more whitespace characters in the text.
            if (pos >= s.size() || !text::is_space(s[pos].unicode())) return std::nullopt;
            while (pos < s.size() && text::is_space(s[pos].unicode())) ++pos;
        } else {
            if (pos >= s.size() || s[pos] != p) return std::nullopt;
            ++pos;
        }
    }
    // Leftover text is a mismatch. This is what keeps %d.%m.%y from reading 01.02.2024 as 2020: it
    // stops after "20" with "24" still unread.
    if (pos != s.size()) return std::nullopt;
    // The range checks above know nothing of month lengths; QDate refuses days such as 31.02.
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1) return std::nullopt;
    return iso(date);
}

std::optional<QString> parse_iso8601_date(const QString& s) {
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, week = 0, weekday = 1;
    if (!read_fixed(s, pos, 4, year) || year < 1) return std::nullopt;
    std::optional<QDate> date;
    // The first hyphen decides between the extended form (2024-03-05, 2024-W05-3) and the basic
    // one (20240305, 2024W053). The later hyphens have to agree with it.
    const bool extended = pos < s.size() && s[pos] == QLatin1Char('-');
    if (extended) ++pos;
    if (pos < s.size() && s[pos] == QLatin1Char('W')) {
        ++pos;
        if (!read_fixed(s, pos, 2, week)) return std::nullopt;
        if (extended) {
            if (pos < s.size() && s[pos] == QLatin1Char('-')) {
                ++pos;
                if (!read_fixed(s, pos, 1, weekday)) return std::nullopt;
            }
        } else if (pos < s.size() && is_digit(s[pos])) {
            read_fixed(s, pos, 1, weekday);
        }
        date = week_date(year, week, weekday);
    } else {
        if (!read_fixed(s, pos, 2, month)) return std::nullopt;
        if (extended) {
            // Refuses both 2024-03, which has no day, and the mixed form 2024-0305.
            if (pos >= s.size() || s[pos] != QLatin1Char('-')) return std::nullopt;
            ++pos;
        }
        if (!read_fixed(s, pos, 2, day)) return std::nullopt;
        const QDate d(year, month, day);
        if (d.isValid()) date = d;
    }
    if (!date) return std::nullopt;
    if (pos < s.size()) {
        // One separator character, then a time of day.
        if (!parse_iso_time(s, pos + 1)) return std::nullopt;
    }
    return iso(*date);
}

std::optional<QString> parse_date(const QString& value, const ImportOptions& options) {
    const QString t = text::trim(value);
    // An empty cell is no error and gives nothing, whereas text that can't be read throws below.
    // Callers have to tell the two apart.
    if (t.isEmpty()) return std::nullopt;
    const QStringList* patterns = &DATE_FORMAT_MAP.front().second;  // unknown values read as "auto"
    for (const auto& [key, list] : DATE_FORMAT_MAP) {
        if (key == options.date_format) patterns = &list;
    }
    for (const QString& pattern : *patterns) {
        if (auto date = match_date_pattern(t, pattern)) return date;
    }
    // Tried whatever format is configured, so 2024-03-05T10:00:00Z is read even under
    // "dd.mm.yyyy".
    if (auto date = parse_iso8601_date(t)) return date;
    throw ImportErrorFriendly(QStringLiteral("Ungültiges Datumsformat: %1").arg(t));
}

}  // namespace import_service
