// Amounts of statement cells: a fast path for plain digits and separators, the
// general path for blanks, brackets, currency marks and thousands characters.
#include "app/import_service/field_parsing.h"

#include "app/import_service/errors.h"
#include "app/text.h"

#include <charconv>
#include <cmath>

namespace import_service {

namespace {

// Digits before the decimal separator beyond this are no booking's amount
// (the camt and MT940 readers hold the same limit).
constexpr qsizetype MAX_WHOLE_DIGITS = 13;
// An exponent is what a spreadsheet writes for the remainder of its own
// arithmetic, never for an amount anyone wrote: only such tiny values pass.
constexpr double MAX_EXPONENT_VALUE = 0.0001;

enum class AmountFault { none, invalid, too_many_digits, exponent };

struct DecimalResult {
    double value = 0.0;
    AmountFault fault = AmountFault::invalid;
};

// Optional sign, digits with at most one point, optional exponent; ASCII only.
DecimalResult read_decimal_ascii(const char* s, qsizetype n) {
    DecimalResult result;
    qsizetype i = 0;
    auto digit = [&](qsizetype k) { return s[k] >= '0' && s[k] <= '9'; };
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    qsizetype digits = 0;
    qsizetype whole_digits = 0;  // without leading zeros
    while (i < n && digit(i)) {
        if (whole_digits > 0 || s[i] != '0') ++whole_digits;
        ++i, ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && digit(i)) ++i, ++digits;
    }
    if (digits == 0) return result;
    bool exponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        qsizetype exp_digits = 0;
        while (i < n && digit(i)) ++i, ++exp_digits;
        if (exp_digits == 0) return result;
    }
    if (i != n) return result;
    if (whole_digits > MAX_WHOLE_DIGITS) {
        result.fault = AmountFault::too_many_digits;
        return result;
    }
    const char* begin = s;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, s + n, value);
    if (ec != std::errc() || ptr != s + n) return result;
    // A value beyond the double range is no amount anyone can mean.
    if (!std::isfinite(value)) return result;
    if (exponent && value >= MAX_EXPONENT_VALUE) {
        result.fault = AmountFault::exponent;
        return result;
    }
    result.value = negative ? -value : value;
    result.fault = AmountFault::none;
    return result;
}

// The value, or the German refusal naming the cell's text.
double amount_or_throw(const DecimalResult& result, const QString& value) {
    switch (result.fault) {
    case AmountFault::none:
        return result.value;
    case AmountFault::too_many_digits:
        throw ImportErrorFriendly(
            QStringLiteral("Ungültiger Betrag: %1 (mehr als 13 Stellen vor dem Komma)").arg(value));
    case AmountFault::exponent:
        throw ImportErrorFriendly(
            QStringLiteral("Ungültiger Betrag: %1 (Zahlen in Exponentenschreibweise werden nicht gelesen)").arg(value));
    case AmountFault::invalid:
        break;
    }
    throw ImportErrorFriendly(QStringLiteral("Ungültiger Betrag: %1").arg(value));
}

DecimalResult read_decimal_number(const QString& s) {
    for (QChar c : s) {
        if (c.unicode() >= 0x80) return {};  // only ASCII digits, signs, points and exponents
    }
    const QByteArray ascii = s.toLatin1();
    return read_decimal_ascii(ascii.constData(), ascii.size());
}

// parse_amount for the usual cell: after trimming only digits, points, commas
// and signs. The same steps on a byte buffer; nullopt leaves the text to the
// general path.
std::optional<double> parse_plain_amount(const QString& value, const ImportOptions& options) {
    const QChar* p = value.constData();
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && text::is_space(p[begin].unicode())) ++begin;
    while (end > begin && text::is_space(p[end - 1].unicode())) --end;
    const qsizetype n = end - begin;
    if (n == 0 || n > 48) return std::nullopt;
    char t[48] = {};
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[begin + i].unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'+' || u == u'-')) return std::nullopt;
        t[i] = char(u);
    }
    qsizetype from = 0;
    bool negative = false;
    if (t[from] == '-') {
        negative = true;
        ++from;
    }
    if (from < n && t[from] == '+') ++from;
    // Decimal separator: configured, or the later of the last comma and the last point.
    char decimal = 0;
    const QString& configured = options.decimal_separator;
    if (configured == QLatin1String(",") || configured == QLatin1String(".")) {
        decimal = char(configured.front().unicode());
    } else {
        qsizetype comma = -1, point = -1;
        for (qsizetype i = from; i < n; ++i) {
            if (t[i] == ',')
                comma = i - from;
            else if (t[i] == '.')
                point = i - from;
        }
        if (comma >= 0 || point >= 0) decimal = comma > point ? ',' : '.';
    }
    // Thousands characters (only points and commas can occur here).
    const QString& thousands = options.thousands_separator;
    bool drop_point = false, drop_comma = false;
    if (thousands.isEmpty() || thousands == QLatin1String("space") || thousands == QLatin1String("apostrophe")) {
        // none of them can occur
    } else if (thousands == QLatin1String(".")) {
        drop_point = true;
    } else if (thousands == QLatin1String(",")) {
        drop_comma = true;
    } else {
        drop_point = decimal != '.';
        drop_comma = decimal != ',';
    }
    char cleaned[48] = {};
    qsizetype len = 0;
    for (qsizetype i = from; i < n; ++i) {
        const char c = t[i];
        if ((c == '.' && drop_point) || (c == ',' && drop_comma)) continue;
        cleaned[len++] = decimal && c == decimal ? '.' : c;
    }
    const double number = amount_or_throw(read_decimal_ascii(cleaned, len), value);
    return negative ? -number : number;
}

}  // namespace

// Any configured value other than a comma or a point means automatic. Nothing is returned when the
// text has neither, as in a whole number.
std::optional<QChar> detect_decimal_separator(const QString& text, const QString& configured) {
    if (configured == QLatin1String(",") || configured == QLatin1String(".")) return configured.front();
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    if (comma < 0 && point < 0) return std::nullopt;
    if (comma > point) return QLatin1Char(',');
    return QLatin1Char('.');
}

QList<QChar> detect_thousands_chars(const QString& configured, std::optional<QChar> decimal, const QString& text) {
    QList<QChar> chars;
    if (configured.isEmpty()) {
        // no thousands separator
    } else if (configured == QLatin1String("space")) {
        chars = {QLatin1Char(' ')};
    } else if (configured == QLatin1String("apostrophe")) {
        chars = {QLatin1Char('\'')};
    } else if (configured == QLatin1String(".") || configured == QLatin1String(",")) {
        chars = {configured.front()};
    } else {
        // Automatic mode drops every usual grouping character except the decimal separator, so
        // 1'234.50 loses its apostrophe and keeps its point.
        for (QChar c : {QLatin1Char(' '), QLatin1Char('\''), QLatin1Char('.'), QLatin1Char(',')}) {
            if (!decimal || c != *decimal) chars.append(c);
        }
    }
    // Blanks are dropped under every setting, even when another separator or none is configured.
    if (text.contains(QLatin1Char(' ')) && !chars.contains(QLatin1Char(' '))) chars.append(QLatin1Char(' '));
    return chars;
}

double parse_amount(const QString& value, const ImportOptions& options) {
    if (const std::optional<double> plain = parse_plain_amount(value, options)) return *plain;
    QString t = text::trim(value);
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    if (t.isEmpty()) return 0.0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')) && t.size() >= 2) {
        negative = true;
        t = text::trim(t.mid(1, t.size() - 2));
    }
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const std::optional<QChar> decimal = detect_decimal_separator(t, options.decimal_separator);
    const QList<QChar> thousands = detect_thousands_chars(options.thousands_separator, decimal, t);
    // Thousands characters and blanks out, the decimal separator made a point: one pass.
    QString cleaned;
    cleaned.reserve(t.size());
    for (QChar c : std::as_const(t)) {
        if (c == QLatin1Char(' ') || thousands.contains(c)) continue;
        cleaned.append(decimal && c == *decimal ? QLatin1Char('.') : c);
    }
    if (cleaned.contains(QChar(0x20AC)) || cleaned.contains(QLatin1String("EUR"))) {
        cleaned.remove(QChar(0x20AC));
        cleaned.remove(QStringLiteral("EUR"));
    }
    t = text::trim(cleaned);
    const double number = amount_or_throw(read_decimal_number(t), value);
    return negative ? -number : number;
}

}  // namespace import_service
