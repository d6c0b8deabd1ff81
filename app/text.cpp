#include "app/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace text {

bool is_space(char32_t c) {
    // Exactly the characters for which Python's str.isspace() is true.
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x1C && c <= 0x20) return true;
    switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {
// None of the white-space characters is outside the BMP, so UTF-16 units suffice.
bool unit_is_space(QChar c) { return !c.isSurrogate() && is_space(c.unicode()); }
}  // namespace

QString trim_left(const QString& s) {
    qsizetype start = 0;
    while (start < s.size() && unit_is_space(s.at(start))) ++start;
    return start == 0 ? s : s.mid(start);
}

QString trim_right(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && unit_is_space(s.at(end - 1))) --end;
    return end == s.size() ? s : s.left(end);
}

QString trim(const QString& s) {
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && unit_is_space(s.at(start))) ++start;
    while (end > start && unit_is_space(s.at(end - 1))) --end;
    if (start == 0 && end == s.size()) return s;
    return s.mid(start, end - start);
}

QString collapse_whitespace(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool pending_blank = false;
    for (QChar c : s) {
        if (unit_is_space(c)) {
            pending_blank = !out.isEmpty();
            continue;
        }
        if (pending_blank) out.append(QLatin1Char(' '));
        pending_blank = false;
        out.append(c);
    }
    return out;
}

bool is_blank(const QString& s) {
    for (QChar c : s) {
        if (!unit_is_space(c)) return false;
    }
    return true;
}

QString lower(const QString& s) { return s.toLower(); }

QString case_fold(const QString& s) {
    if (s.isEmpty()) return s;
    bool ascii = true;
    for (QChar c : s) {
        if (c.unicode() >= 0x80) { ascii = false; break; }
    }
    if (ascii) return s.toLower();  // folding equals lower-casing for ASCII
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    const int32_t len = int32_t(s.size());
    std::vector<UChar> buffer(size_t(len) * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t out_len = u_strFoldCase(buffer.data(), int32_t(buffer.size()), src, len, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(size_t(out_len) + 1);
        status = U_ZERO_ERROR;
        out_len = u_strFoldCase(buffer.data(), int32_t(buffer.size()), src, len, U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) return s.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(buffer.data()), out_len);
}

int compare_code_points(const QString& a, const QString& b) {
    // UTF-16 order differs from code-point order only around surrogates.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y) continue;
        const bool xs = x >= 0xD800 && x <= 0xDFFF;
        const bool ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys) return xs ? 1 : -1;  // a supplementary code point beats any BMP one
        return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int casefold_compare(const QString& a, const QString& b) { return compare_code_points(case_fold(a), case_fold(b)); }

qsizetype code_point_length(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

QString left_code_points(const QString& s, qsizetype n) {
    qsizetype i = 0;
    qsizetype count = 0;
    while (i < s.size() && count < n) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        ++i;
        ++count;
    }
    return s.left(i);
}

}  // namespace text
