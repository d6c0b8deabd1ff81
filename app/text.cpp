#include "app/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace text {

bool is_space(char32_t c) {
    // Exactly the characters for which Python's str.isspace() is true.
    if (c >= 0x09 && c <= 0x0D) return true;
    // Besides the blank itself this takes in the four separator controls U+001C to U+001F.
    if (c >= 0x1C && c <= 0x20) return true;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // U+200B, the zero width space, lies just past this range and is not white space here.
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
    // The two loops share their bounds: for all-blank text the first runs start up to end, the
    // second stops at once, and the result is empty.
    qsizetype end = s.size();
    while (start < end && unit_is_space(s.at(start))) ++start;
    while (end > start && unit_is_space(s.at(end - 1))) --end;
    if (start == 0 && end == s.size()) return s;
    return s.mid(start, end - start);
}

QString collapse_whitespace(const QString& s) {
    const QChar* src = s.constData();
    const qsizetype n = s.size();
    // Most texts have nothing to collapse: hand back the same (shared) text.
    bool clean = n == 0 || (!unit_is_space(src[0]) && !unit_is_space(src[n - 1]));
    // A tab between two letters must still become a blank, and a blank after other white space
    // must go, so either one forces the rewrite. Starting at 1 keeps src[i - 1] in range.
    for (qsizetype i = 1; clean && i < n; ++i) {
        if (unit_is_space(src[i]) && (src[i].unicode() != u' ' || unit_is_space(src[i - 1]))) clean = false;
    }
    if (clean) return s;
    // A run shrinks to one blank at most, so the result never outgrows the n units reserved.
    QString out(n, Qt::Uninitialized);
    QChar* dst = out.data();
    qsizetype len = 0;
    bool pending_blank = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (unit_is_space(c)) {
            // The blank is only noted here and written before the next visible character. A
            // leading run is dropped because len is still 0, a trailing one because nothing
            // follows: "  a \t b " becomes "a b".
            pending_blank = len > 0;
            continue;
        }
        if (pending_blank) dst[len++] = QLatin1Char(' ');
        pending_blank = false;
        dst[len++] = c;
    }
    out.truncate(len);
    return out;
}

bool is_blank(const QString& s) {
    for (QChar c : s) {
        if (!unit_is_space(c)) return false;
    }
    return true;
}

namespace {
// Latin-1 upper-case letters: A-Z, U+00C0..U+00D6, U+00D8..U+00DE. Their full
// lower-case mapping and their case folding are the letter + 0x20.
inline bool latin1_upper(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7); }
}  // namespace

QString lower(const QString& s) {
    // Latin-1 text (nearly all bank data) maps one to one; anything beyond goes to Qt.
    const QChar* src = s.constData();
    const qsizetype n = s.size();
    // Finds the first character that may change; if there is none, the text is returned without a
    // copy.
    qsizetype first = 0;
    while (first < n && src[first].unicode() < 0x100 && !latin1_upper(src[first].unicode())) ++first;
    if (first == n) return s;
    for (qsizetype i = first; i < n; ++i) {
        // One character beyond Latin-1 sends the whole text to Qt, since such mappings can change
        // the length.
        if (src[i].unicode() >= 0x100) return s.toLower();
    }
    QString out = s;
    // data() detaches the copy, so the caller's text is not altered. "Ä" (U+00C4) becomes U+00E4.
    QChar* dst = out.data();
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = dst[i].unicode();
        if (latin1_upper(u)) dst[i] = QChar(char16_t(u + 0x20));
    }
    return out;
}

namespace {
// Text that folds one unit at a time: Latin-1 without the micro sign (U+00B5),
// whose folding leaves Latin-1. Nearly all bank data is such text.
bool folds_as_latin1(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100 && c.unicode() != 0xB5; });
}

// The folding of Latin-1 text: "ß" -> "ss", upper-case letters + 0x20. `put`
// takes each folded unit.
template <class Put>
void fold_latin1(QStringView s, Put&& put) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == 0xDF) {
            put(u's');
            put(u's');
        } else {
            put(latin1_upper(u) ? char16_t(u + 0x20) : u);
        }
    }
}

QString fold_with_icu(QStringView s) {
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    const auto len = int32_t(s.size());
    std::vector<UChar> buffer(size_t(len) * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t out_len = u_strFoldCase(buffer.data(), int32_t(buffer.size()), src, len, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(size_t(out_len) + 1);
        status = U_ZERO_ERROR;
        out_len = u_strFoldCase(buffer.data(), int32_t(buffer.size()), src, len, U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) return s.toString().toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(buffer.data()), out_len);
}
}  // namespace

QString case_fold(const QString& s) {
    if (s.isEmpty()) return s;
    if (!folds_as_latin1(s)) return fold_with_icu(s);
    const auto sharp_s = std::count(s.begin(), s.end(), QChar(0xDF));
    if (sharp_s == 0) return lower(s);  // the same (shared) text when nothing changes
    QString out(s.size() + sharp_s, Qt::Uninitialized);
    QChar* dst = out.data();
    fold_latin1(s, [&dst](char16_t u) { *dst++ = QChar(u); });
    return out;
}

void append_case_fold(QStringView s, std::vector<char16_t>& out) {
    if (folds_as_latin1(s)) {
        fold_latin1(s, [&out](char16_t u) { out.push_back(u); });
        return;
    }
    const QString folded = fold_with_icu(s);
    const auto* units = reinterpret_cast<const char16_t*>(folded.constData());
    out.insert(out.end(), units, units + folded.size());
}

int compare_code_points(QStringView a, QStringView b) {
    // UTF-16 order differs from code-point order only around surrogates.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) continue;
        const bool xs = x >= 0xD800 && x <= 0xDFFF;
        const bool ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys) return xs ? 1 : -1;  // a supplementary code point beats any BMP one
        return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A result of 0 does not mean identical texts: "Straße" and "STRASSE" compare equal.
int casefold_compare(const QString& a, const QString& b) { return compare_code_points(case_fold(a), case_fold(b)); }

qsizetype code_point_length(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A pair counts once and a lone surrogate counts as one of its own, so "a" followed by
        // U+1F600 has length 2 in 3 units.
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
    // i never stops inside a pair: for "a", U+1F600, "b" and n = 2 it is 3 units. An n of 0 or
    // less gives an empty text, a large one the whole text.
    return s.left(i);
}

}  // namespace text
