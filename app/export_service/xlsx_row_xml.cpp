/*
 * Builds sheet rows as XML text in one growing string. start_row() only notes the row;
 * open_cell(), which number(), text() and blank() go through, writes the row tag before the first
 * cell, and close_row() ends it. Order and limits are checked before anything is appended, and the
 * extent grows with each cell. Apart from style_index() nothing here touches the workbook, so
 * separate RowXml objects can be filled on separate threads.
 */
#include "app/export_service/xlsx_row_xml.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace export_service::xlsx {
namespace {

void append(std::string& out, const char* text) { out.append(text, std::strlen(text)); }

template <typename Int>
void append_int(std::string& out, Int value) {
    // Room for a 64-bit number, which needs at most 20 characters.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr - digits);
}

// The library writes cell values with "%.16G" in the C locale; to_chars with
// that precision gives the same digits without printf's per-call cost.
void append_number(std::string& out, double value) {
    char digits[40];
    if (std::isfinite(value)) {
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
        // Only the exponent sign differs from the library's form: 1e+20 becomes 1E+20.
        for (char* c = digits; c != result.ptr; ++c) {
            if (*c == 'e') *c = 'E';
        }
        out.append(digits, result.ptr - digits);
        return;
    }
    // What "%.16G" prints for the values to_chars spells in lower case.
    if (std::isnan(value)) {
        out.append(std::signbit(value) ? "-NAN" : "NAN");
    } else {
        out.append(value < 0 ? "-INF" : "INF");
    }
}

// Letters count from 1 with no zero digit, hence the - 1 in each step. Column 27: rest 28 gives B,
// then rest 1 gives A, and read backwards that is AB. The last column a sheet has, XFD, needs
// three letters.
void append_column_name(std::string& out, int col) {
    char letters[4];
    int n = 0;
    for (int rest = col + 1; rest > 0; rest = (rest - 1) / 26) letters[n++] = char('A' + (rest - 1) % 26);
    while (n > 0) out.push_back(letters[--n]);
}

bool is_escaped_control(unsigned code) { return code < 0x20 && code != '\t' && code != '\n'; }

[[noreturn]] void fail_order(const char* reason) { fail_building(QStringLiteral("row stream"), reason); }

}  // namespace

int style_index(Format format) { return format ? int(lxw_format_get_xf_index(format)) : 0; }

void CellExtent::add(int row, int col) {
    // The maxima can start from -1, but a minimum of -1 means "nothing yet" and would win each
    // comparison.
    if (min_row < 0 || row < min_row) min_row = row;
    max_row = std::max(max_row, row);
    if (min_col < 0 || col < min_col) min_col = col;
    max_col = std::max(max_col, col);
}

void CellExtent::add(const CellExtent& other) {
    if (other.empty()) return;
    // Two opposite corners are enough to cover the whole rectangle.
    add(other.min_row, other.min_col);
    add(other.max_row, other.max_col);
}

void RowXml::start_row(int row) {
    // row_ starts at -1, so this also refuses negative rows.
    if (row <= row_ || row >= int(LXW_ROW_MAX)) fail_order("row out of order or out of range");
    close_row();
    if (first_row_ < 0) first_row_ = row;
    row_ = row;
    last_col_ = -1;
}

// Leaves the tag open after its last attribute; the caller adds the end or the content. Row 4,
// column 1, style 3 give r="B5" s="3", and a style of 0 or NO_STYLE gives no s at all.
void RowXml::open_cell(int col, int style) {
    if (row_ < 0 || col <= last_col_ || col >= int(LXW_COL_MAX)) fail_order("cell out of order or out of range");
    if (!row_open_) {
        append(out_, "<row r=\"");
        append_int(out_, row_ + 1);
        append(out_, "\">");
        row_open_ = true;
    }
    last_col_ = col;
    extent_.add(row_, col);
    append(out_, "<c r=\"");
    append_column_name(out_, col);
    append_int(out_, row_ + 1);
    if (style > 0) {
        append(out_, "\" s=\"");
        append_int(out_, style);
    }
    out_.push_back('"');
}

void RowXml::number(int col, double value, int style) {
    open_cell(col, style);
    append(out_, "><v>");
    append_number(out_, value);
    append(out_, "</v></c>");
}

void RowXml::blank(int col, int style) {
    if (style == NO_STYLE) return;
    open_cell(col, style);
    append(out_, "/>");
}

void RowXml::text(int col, QStringView text, int style) {
    // The library takes C strings: a text ends at its first NUL.
    if (text.isEmpty() || text.front() == QChar(u'\0')) {
        blank(col, style);
        return;
    }
    open_cell(col, style);
    append(out_, " t=\"inlineStr\"><is><t>");
    const size_t start = out_.size();
    // The limit counts UTF-16 units. If it cuts a surrogate pair, the half left over makes the
    // fast path fail, and the branch below removes it.
    const QStringView clipped = text.first(std::min<qsizetype>(text.size(), MAX_CELL_TEXT));
    if (!append_escaped_bmp(clipped)) {
        // Rare: surrogates, pairs and strays alike as QString::toUtf8 encodes them.
        QStringView cut = text;
        // Cut at the NUL before clipping, so that the limit applies to the text that is really
        // written.
        if (const qsizetype nul = cut.indexOf(QChar(u'\0')); nul >= 0) cut = cut.left(nul);
        if (cut.size() > MAX_CELL_TEXT) {
            cut = cut.left(MAX_CELL_TEXT);
            if (cut.back().isHighSurrogate()) cut.chop(1);
        }
        const QByteArray utf8 = cut.toUtf8();
        append_escaped_utf8(utf8.constData(), utf8.size());
    }
    // Leading or trailing white space is kept only with xml:space.
    if (std::isspace(static_cast<unsigned char>(out_[start])) ||
        std::isspace(static_cast<unsigned char>(out_.back()))) {
        // start is the first byte of the text, so start - 1 is the closing bracket of the t tag
        // and the attribute lands inside the tag.
        out_.insert(start - 1, " xml:space=\"preserve\"");
    }
    append(out_, "</t></is></c>");
}

// UTF-8 for characters of up to three bytes: U+20AC becomes E2 82 AC. On a surrogate the text
// appended so far is taken back, so the caller can begin again from the same position.
bool RowXml::append_escaped_bmp(QStringView text) {
    const size_t start = out_.size();
    for (const QChar qc : text) {
        const unsigned c = qc.unicode();
        if (c < 0x80) {
            if (c == 0) return true;  // the text ends here
            append_escaped_ascii(c);
        } else if (c < 0x800) {
            out_.push_back(char(0xC0 | (c >> 6)));
            out_.push_back(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c < 0xE000) {
            out_.resize(start);
            return false;
        } else {
            out_.push_back(char(0xE0 | (c >> 12)));
            out_.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out_.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

void RowXml::append_escaped_utf8(const char* utf8, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        append_escaped_ascii(static_cast<unsigned char>(utf8[i]));
    }
}

// One byte below 0x80 as the library escapes it; bytes of multi-byte sequences pass unchanged.
void RowXml::append_escaped_ascii(unsigned c) {
    switch (c) {
    case '&':
        append(out_, "&amp;");
        break;
    case '<':
        append(out_, "&lt;");
        break;
    case '>':
        append(out_, "&gt;");
        break;
    default:
        if (is_escaped_control(c)) {
            static constexpr char HEX[] = "0123456789ABCDEF";
            // A carriage return, 0x0D, becomes _x000D_.
            const char code[] = {'_', 'x', '0', '0', HEX[(c >> 4) & 0xF], HEX[c & 0xF], '_', '\0'};
            append(out_, code);
        } else {
            out_.push_back(char(c));
        }
    }
}

void RowXml::close_row() {
    // Makes a second call harmless and lets a row without cells leave nothing.
    if (!row_open_) return;
    append(out_, "</row>");
    row_open_ = false;
}

}  // namespace export_service::xlsx
