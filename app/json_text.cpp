/*
 * Writes JSON values as text on a single line, with the spacing and number layout of Python's json
 * module. One output string is passed by reference through a recursive visitor, so nested arrays
 * and objects append in place. The float formatting is also usable alone, as text or into a plain
 * character buffer.
 */
#include "app/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace json_text {
namespace {

// Declared ahead because Appender and append_value call each other, one level for each level of
// nesting.
void append_value(QString& out, const Value& value);

// Characters outside ASCII need no escape and are written as they are.
bool needs_escape(char16_t u) { return u < 0x20 || u == u'"' || u == u'\\'; }

void append_quoted(QString& out, const QString& s) {
    static const char hex[] = "0123456789abcdef";
    out.append(QLatin1Char('"'));
    const QChar* data = s.constData();
    const qsizetype n = s.size();
    qsizetype plain_from = 0;  // runs without escapes are appended whole
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (!needs_escape(u)) continue;
        // Flushes the run before the escaped character. For ab"c this appends ab, then the escape,
        // and the final append after the loop adds c.
        out.append(data + plain_from, i - plain_from);
        plain_from = i + 1;
        switch (u) {
        case u'"':
            out.append(QLatin1String("\\\""));
            break;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        case u'\b':
            out.append(QLatin1String("\\b"));
            break;
        case u'\f':
            out.append(QLatin1String("\\f"));
            break;
        default:
            out.append(QLatin1String("\\u00"));
            out.append(QLatin1Char(hex[u >> 4]));
            out.append(QLatin1Char(hex[u & 0xF]));
        }
    }
    out.append(data + plain_from, n - plain_from);
    out.append(QLatin1Char('"'));
}

// Handles the non-finite values first, because float_repr would spell them "nan" and "inf". These
// names are Python's extension and not standard JSON.
QString json_float(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return float_repr(d);
}

struct Appender {
    QString& out;
    void operator()(const Null&) const { out.append(QLatin1String("null")); }
    void operator()(bool b) const { out.append(b ? QLatin1String("true") : QLatin1String("false")); }
    void operator()(qint64 i) const { out.append(QString::number(i)); }
    void operator()(double d) const { out.append(json_float(d)); }
    void operator()(const QString& s) const { append_quoted(out, s); }
    void operator()(const std::shared_ptr<Array>& a) const {
        out.append(QLatin1Char('['));
        bool first = true;
        // The pointer is followed without a test, so an array or object value must not hold null.
        for (const Value& v : *a) {
            if (!first) out.append(QLatin1String(", "));
            first = false;
            append_value(out, v);
        }
        out.append(QLatin1Char(']'));
    }
    void operator()(const std::shared_ptr<Object>& o) const {
        out.append(QLatin1Char('{'));
        bool first = true;
        // Members appear in the container's own order; nothing is sorted here.
        for (const auto& [key, v] : *o) {
            if (!first) out.append(QLatin1String(", "));
            first = false;
            append_quoted(out, key);
            out.append(QLatin1String(": "));
            append_value(out, v);
        }
        out.append(QLatin1Char('}'));
    }
};

void append_value(QString& out, const Value& value) { std::visit(Appender{out}, value.data); }

}  // namespace

QString dump(const Value& value) {
    QString out;
    append_value(out, value);
    return out;
}

QString quote(const QString& s) {
    QString out;
    append_quoted(out, s);
    return out;
}

// Writes no terminator and returns the length. The longest result has 24 characters: sign, 17
// digits, point and a signed three-digit exponent.
int float_repr_chars(double d, char* out) {
    if (std::isnan(d)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(d)) {
        if (d > 0) {
            std::memcpy(out, "inf", 3);
            return 3;
        }
        std::memcpy(out, "-inf", 4);
        return 4;
    }

    // Shortest digits that read back to the same value, then Python's layout.
    char sci[40];
    // The sign is removed here and put back from signbit, which also keeps it for negative zero:
    // "-0.0".
    const char* const sci_end = std::to_chars(sci, sci + sizeof sci, std::fabs(d), std::chars_format::scientific).ptr;
    char digits[24];
    int ndigits = 0;
    const char* p = sci;
    for (; p < sci_end && *p != 'e'; ++p) {
        // Collects the digits without the point: 1234.5 arrives as 1.2345e+03 and gives 12345 with
        // exponent 3, so decpt is 4.
        if (*p != '.') digits[ndigits++] = *p;
    }
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), sci_end, exponent);
    const int decpt = exponent + 1;  // value = 0.DIGITS x 10^decpt

    char* w = out;
    if (std::signbit(d)) *w++ = '-';
    // Plain notation covers 0.0001 (decpt -3) up to below 1e16 (decpt 16). Beyond that come
    // exponents: 0.00001 gives "1e-05" and 1e16 gives "1e+16".
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            *w++ = '0';
            *w++ = '.';
            // For 0.00012 decpt is -3, so three zeros follow the point before the digits 12.
            for (int i = 0; i < -decpt; ++i) *w++ = '0';
            std::memcpy(w, digits, size_t(ndigits));
            w += ndigits;
        } else if (decpt < ndigits) {
            std::memcpy(w, digits, size_t(decpt));
            w += decpt;
            *w++ = '.';
            std::memcpy(w, digits + decpt, size_t(ndigits - decpt));
            w += ndigits - decpt;
        } else {
            std::memcpy(w, digits, size_t(ndigits));
            w += ndigits;
            // Fills up to the point: 1500 has digits 15 and decpt 4, so two zeros are added. The
            // closing ".0" keeps the text recognisable as a float.
            for (int i = 0; i < decpt - ndigits; ++i) *w++ = '0';
            *w++ = '.';
            *w++ = '0';
        }
    } else {
        *w++ = digits[0];
        if (ndigits > 1) {
            *w++ = '.';
            std::memcpy(w, digits + 1, size_t(ndigits - 1));
            w += ndigits - 1;
        }
        // Scientific form has one digit before the point, so the exponent is one less than decpt.
        const int e = decpt - 1;
        *w++ = 'e';
        *w++ = e < 0 ? '-' : '+';
        const int magnitude = std::abs(e);
        if (magnitude < 10) *w++ = '0';  // at least two exponent digits
        w = std::to_chars(w, w + 4, magnitude).ptr;
    }
    return int(w - out);
}

QString float_repr(double d) {
    char text[40];
    return QString::fromLatin1(text, float_repr_chars(d, text));
}

}  // namespace json_text
