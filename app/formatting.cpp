/*
 * Turns stored amounts, dates and periods into German display text, and parses the loosely typed
 * values they come from. Money passes through to_float_or_zero(), is printed with std::to_chars
 * and then regrouped by german_number_text(), so the process locale has no influence. Date texts
 * are matched by regular expressions and checked as real dates; a text that does not fit is
 * generally shown unchanged instead of being dropped. The period functions build on the date
 * functions and name a whole month, quarter or year where the two ends span one exactly.
 */
#include "app/formatting.h"

#include "app/clock.h"
#include "app/text.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace formatting {

const std::vector<std::pair<QString, QString>> KIND_LABELS = {
    {QStringLiteral("expense"), QStringLiteral("Ausgabe")},
    {QStringLiteral("income"), QStringLiteral("Einnahme")},
    {QStringLiteral("neutral"), QStringLiteral("Neutral")},
};

// A kind without an entry in the table is returned as it is, so it stays visible; null gives an
// empty text.
QString label_kind(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    const QString kind = value.toString();
    for (const auto& [key, label] : KIND_LABELS) {
        if (key == kind) return label;
    }
    return kind;
}

// Writes no terminating zero, so callers must use the returned length. The largest double needs
// 309 digits plus sign, point and two decimals, which fits TWO_DECIMALS_ROOM; out must have that
// much room.
int write_two_decimals(double value, char* out) {
    // Fixed notation with a precision prints the exact binary value rounded half to
    // even, as "%.2f" does in the C locale, whatever the process locale is.
    const auto [end, ec] = std::to_chars(out, out + TWO_DECIMALS_ROOM, value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return 0;
    return int(end - out);
}

namespace {

QByteArray two_decimals(double value) {
    char buf[TWO_DECIMALS_ROOM];
    return QByteArray(buf, write_two_decimals(value, buf));
}

// Digits with a point and optional exponent, as the callers have checked; never the C locale.
double read_c_number(const QByteArray& s) {
    const char* begin = s.constData();
    const char* end = begin + s.size();
    bool negative = false;
    // std::from_chars accepts a leading minus but no plus, so the sign is taken off by hand and
    // applied at the end.
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    double value = 0.0;
    std::from_chars(begin, end, value);
    return negative ? -value : value;
}

bool is_numeric_type(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Accepts one-digit months and days, such as "2025-3-1". The validity check then rejects days that
// do not exist, such as 2025-02-30.
std::optional<QDate> iso_date(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return std::nullopt;
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString display(const QDate& d) {
    return QStringLiteral("%1.%2.%3").arg(two(d.day()), two(d.month())).arg(d.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace

// Rounds by printing and reading back, so the exact binary value decides: 2.675 is stored slightly
// below the tie and becomes 2.67, while 0.125 is a true tie and goes to the even 0.12.
double round_cents(double value) {
    if (!std::isfinite(value)) return value;
    return read_c_number(two_decimals(value));
}

qint64 to_cents(double amount) {
    // Amounts read from texts with two decimals lie next to a whole number of
    // cents; only others need the exact rounding (which formats the number).
    const double scaled = amount * 100.0;
    const double whole = std::nearbyint(scaled);
    // 0.29 * 100 gives 28.999999999999996, which truncation would turn into 28; the nearest whole
    // number 29 is within the tolerance and is taken. The bound of 9e15 stays below 2^53, up to
    // which a double holds each whole number exactly. 1.005 is too far from a whole cent and takes
    // the slower path, giving 100.
    if (std::abs(scaled - whole) < 1e-6 && std::abs(whole) < 9e15) return qint64(whole);
    return std::llround(round_cents(amount) * 100.0);
}

// The division may be inexact, but format_euro() prints two decimals, which restores the cents:
// 1234 becomes "12,34 €".
QString format_euro_cents(qint64 cents) { return format_euro(double(cents) / 100.0); }

double to_float_or_zero(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 0.0;
    double result = 0.0;
    if (is_numeric_type(value)) {
        result = value.toDouble();
    } else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        // Only a point counts as decimal separator, so "12,50" gives 0, as do grouped numbers and
        // words like "inf". "5." and ".5" are accepted. A match contains ASCII characters only, so
        // toLatin1() below loses nothing.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString s = text::trim(value.toString());
        if (!number.match(s).hasMatch()) return 0.0;
        result = read_c_number(s.toLatin1());
    } else {
        return 0.0;
    }
    // Infinity and NaN count as 0 too, so callers can add and print the result without checking.
    return std::isfinite(result) ? result : 0.0;
}

namespace {

// A C-locale number text ("-1234.5") the German way ("-1.234,5").
QString german_number_text(const QByteArray& plain) {
    const bool negative = plain.startsWith('-');
    const QByteArray body = negative ? plain.mid(1) : plain;
    const qsizetype dot = body.indexOf('.');
    const QByteArray whole = dot < 0 ? body : body.left(dot);
    QByteArray grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A dot goes in wherever the number of digits left is a multiple of three: in "1234" that
        // is at i = 1, with three left. The test i > 0 keeps "123456" from starting with a dot.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.append('.');
        grouped.append(whole.at(i));
    }
    QByteArray out = (negative ? "-" : "") + grouped;
    if (dot >= 0) out += "," + body.mid(dot + 1);
    return QString::fromLatin1(out);
}

}  // namespace

// A null or unreadable value shows as "0,00 €"; use format_euro_or_empty() where a missing amount
// should stay blank.
QString format_euro(const QVariant& value) {
    return german_number_text(two_decimals(to_float_or_zero(value))) + QStringLiteral(" €");
}

bool is_euro(const QString& currency) {
    const QString code = text::trim(currency).toUpper();
    return code.isEmpty() || code == QLatin1String("EUR") || code == QStringLiteral("€");
}

// Other currencies get their trimmed code in capitals, so " usd" is shown as "USD".
QString format_amount(double amount, const QString& currency) {
    if (is_euro(currency)) return format_euro(amount);
    return format_number(amount, 2) + QLatin1Char(' ') + text::trim(currency).toUpper();
}

QString format_number(double value, int decimals) {
    if (!std::isfinite(value)) return QString();
    // The clamp also bounds the text length: 309 digits, sign, point and six decimals fit the
    // buffer.
    decimals = std::clamp(decimals, 0, 6);
    char buf[TWO_DECIMALS_ROOM + 8];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return QString();
    // With two decimals, -0.004 prints as "-0.00". After the minus there are three zeros and one
    // point, together the four remaining characters, so the sign is removed. "-0.01" has only two
    // zeros and a point there and keeps its sign.
    QByteArray plain(buf, end - buf);
    // "-0" and "-0,0" read as a loss where nothing is.
    if (plain.startsWith('-') && plain.mid(1).count('0') + plain.count('.') == plain.size() - 1) plain.remove(0, 1);
    return german_number_text(plain);
}

// The value is already in percent and is not multiplied by 100. NaN and infinity give an empty
// text instead of a lone percent sign.
QString format_percent(double value, int decimals) {
    const QString number = format_number(value, decimals);
    return number.isEmpty() ? QString() : number + QStringLiteral(" %");
}

QString format_euro_or_empty(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    // Only a truly empty text stays empty; one made of blanks or letters goes on to format_euro()
    // and shows as "0,00 €".
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) return {};
    return format_euro(value);
}

// A QDate is formatted directly, other values through their text. A text that is not a valid ISO
// date comes back unchanged.
QString format_date_display(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDate) return display(value.toDate());
    const QString s = value.toString();
    if (s.isEmpty()) return {};
    const auto d = iso_date(s);
    return d ? display(*d) : s;
}

QString format_datetime_display(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    const QString s = value.toString();
    if (s.isEmpty()) return {};
    // Time, seconds, fraction and offset are optional. Groups that did not match read as 0 below,
    // so "2025-03-01" becomes "01.03.2025 00:00:00". An offset or "Z" is accepted but not applied:
    // the hour is shown as written.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                       "(?:[T ](\\d{2})(?::(\\d{2})(?::(\\d{2})(?:[.,]\\d{1,9})?)?)?"
                       "(?:Z|[+-]\\d{2}(?::?\\d{2}(?::?\\d{2}(?:\\.\\d{1,6})?)?)?)?)?$"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return s;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return s;
    return display(d) + QStringLiteral(" %1:%2:%3").arg(two(t.hour()), two(t.minute()), two(t.second()));
}

QString format_timestamp_display(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    const QString s = text::trim(value.toString());
    if (s.isEmpty()) return s;
    // Unlike format_datetime_display(), this needs a full time with seconds, allows one-digit
    // parts and takes no offset. "2025-03-01 9:05:07" becomes "01.03.2025 09:05 Uhr". Group 4 is
    // filled only when a blank separates date and time, which the check on fractions relies on.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:( )|T)(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(\\.\\d{1,6})?$"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return s;
    if (m.capturedLength(8) > 0 && m.capturedLength(4) == 0) return s;  // fractions only after a blank
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    if (!d.isValid() || !t.isValid()) return s;
    return display(d) + QStringLiteral(" %1:%2 Uhr").arg(two(t.hour()), two(t.minute()));
}

// An end counts as open when its display text is empty, so null and empty values are treated
// alike. The order of the two dates is not checked.
QString make_period_text(const QVariant& date_from, const QVariant& date_to) {
    const QString from = format_date_display(date_from);
    const QString to = format_date_display(date_to);
    if (from.isEmpty() && to.isEmpty()) return QStringLiteral("alle Buchungen");
    if (!from.isEmpty() && !to.isEmpty()) return from + QStringLiteral(" bis ") + to;
    if (!from.isEmpty()) return QStringLiteral("ab ") + from;
    return QStringLiteral("bis ") + to;
}

QString count_text(qint64 count, const QString& singular, const QString& plural) {
    return format_number(double(count)) + QLatin1Char(' ') + number_form(count, singular, plural);
}

CalendarUnit whole_calendar_unit(const QDate& from, const QDate& to) {
    // If the day after `to` is a first, `to` is the last day of its month; this covers months of
    // different length and leap years, as with 2024-02-29.
    if (!from.isValid() || !to.isValid() || from.day() != 1 || to.addDays(1).day() != 1) return CalendarUnit::None;
    if (from.year() != to.year()) return CalendarUnit::None;
    if (from.month() == to.month()) return CalendarUnit::Month;
    if (from.month() == 1 && to.month() == 12) return CalendarUnit::Year;
    // Quarters start in months 1, 4, 7 and 10, where month - 1 is divisible by three. April to
    // June passes (3 % 3 == 0, 6 == 4 + 2); February to April spans three whole months but gives
    // None.
    if ((from.month() - 1) % 3 == 0 && to.month() == from.month() + 2) return CalendarUnit::Quarter;
    return CalendarUnit::None;
}

QString period_title(const QVariant& date_from, const QVariant& date_to) {
    static const char* const months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    // Both ends must read as ISO dates for a title. An open or unreadable end, like a span that is
    // no whole unit, falls through to make_period_text().
    const auto from = iso_date(date_from.toString());
    const auto to = iso_date(date_to.toString());
    if (from && to) {
        switch (whole_calendar_unit(*from, *to)) {
        case CalendarUnit::Month:
            return QStringLiteral("%1 %2").arg(QString::fromUtf8(months[from->month() - 1])).arg(from->year());
        case CalendarUnit::Quarter:
            // The integer division numbers the quarters from 1: October gives (10 - 1) / 3 + 1 =
            // 4.
            return QStringLiteral("%1. Quartal %2").arg((from->month() - 1) / 3 + 1).arg(from->year());
        case CalendarUnit::Year:
            return QString::number(from->year());
        case CalendarUnit::None:
            break;
        }
    }
    return make_period_text(date_from, date_to);
}

QString shorten_label(const QString& label, int max_length) {
    const QString s = text::trim(label);
    // The limit includes the ellipsis: with 26, a longer label keeps at most 25 characters plus
    // "…". Blanks at the cut are trimmed so that none stands before the ellipsis, and the lower
    // bound of 0 covers limits below 1.
    if (text::code_point_length(s) <= max_length) return s;
    return text::trim_right(text::left_code_points(s, std::max(0, max_length - 1))) + QStringLiteral("…");
}

Rgb _hex_to_rgb(const QString& color) {
    QString s = text::trim(color);
    while (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (hex.match(s).hasMatch()) {
        // The short form doubles each digit: "#abc" becomes "aabbcc", that is 170, 187, 204. Any
        // other length than three or six, or a digit that is not hexadecimal, ends in the fixed
        // light colour below.
        if (s.size() == 3) s = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
        if (s.size() == 6)
            return {s.mid(0, 2).toInt(nullptr, 16), s.mid(2, 2).toInt(nullptr, 16), s.mid(4, 2).toInt(nullptr, 16)};
    }
    return {210, 218, 230};
}

QString _mix_with_white(const QString& color, double ratio) {
    // A ratio of 0 keeps the colour and 1 gives white; clamping keeps the channels within 0 to
    // 255. With 0.9 a channel of 55 becomes 229.5 + 5.5 = 235.
    ratio = std::clamp(ratio, 0.0, 1.0);
    const Rgb c = _hex_to_rgb(color);
    auto mix = [ratio](int channel) { return int(std::nearbyint(255 * ratio + channel * (1 - ratio))); };
    return QStringLiteral("rgb(%1, %2, %3)").arg(mix(c.r)).arg(mix(c.g)).arg(mix(c.b));
}

// Together with default_to_qdate() this spans the current year up to today. Each call asks the
// clock anew, so the two can differ in year if midnight on New Year's Eve falls between them.
QDate default_from_qdate() { return QDate(appclock::today().year(), 1, 1); }
QDate default_to_qdate() { return appclock::today(); }

}  // namespace formatting
