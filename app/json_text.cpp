#include "app/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace json_text {
namespace {

void append_value(QString& out, const Value& value);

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
        out.append(data + plain_from, i - plain_from);
        plain_from = i + 1;
        switch (u) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\b': out.append(QLatin1String("\\b")); break;
        case u'\f': out.append(QLatin1String("\\f")); break;
        default:
            out.append(QLatin1String("\\u00"));
            out.append(QLatin1Char(hex[u >> 4]));
            out.append(QLatin1Char(hex[u & 0xF]));
        }
    }
    out.append(data + plain_from, n - plain_from);
    out.append(QLatin1Char('"'));
}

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

QString float_repr(double d) {
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Shortest digits that read back to the same value, then Python's layout.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string sci(buf, result.ptr);
    const auto e_pos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e_pos; ++i) {
        if (sci[i] != '.') digits.push_back(sci[i]);
    }
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);
    const int decpt = exponent + 1;  // value = 0.DIGITS x 10^decpt
    const int ndigits = int(digits.size());

    // Built with append() only: g++ 12 warns falsely (-Wrestrict) on chained string "+".
    std::string out;
    if (std::signbit(d)) out.push_back('-');
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            out.append("0.");
            out.append(size_t(-decpt), '0');
            out.append(digits);
        } else if (decpt < ndigits) {
            out.append(digits, 0, size_t(decpt));
            out.push_back('.');
            out.append(digits, size_t(decpt), std::string::npos);
        } else {
            out.append(digits);
            out.append(size_t(decpt - ndigits), '0');
            out.append(".0");
        }
    } else {
        out.push_back(digits[0]);
        if (ndigits > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        const int e = decpt - 1;
        char exp_buf[16];
        std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", e < 0 ? '-' : '+', std::abs(e));
        out.append(exp_buf);
    }
    return QString::fromLatin1(out.c_str());
}

}  // namespace json_text
