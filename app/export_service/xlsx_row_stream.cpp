#include "app/export_service/xlsx_row_stream.h"

#include "app/export_service/xlsx_repack.h"

#include <xlsxwriter.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace export_service::xlsx {
namespace {

// Handed on for compression in pieces of about this size.
constexpr qsizetype FLUSH_BYTES = 1024 * 1024;

void append(std::string& out, const char* text) { out.append(text, std::strlen(text)); }

template <typename Int>
void append_int(std::string& out, Int value) {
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

void append_column_name(std::string& out, int col) {
    char letters[4];
    int n = 0;
    for (int rest = col + 1; rest > 0; rest = (rest - 1) / 26) letters[n++] = char('A' + (rest - 1) % 26);
    while (n > 0) out.push_back(letters[--n]);
}

bool is_escaped_control(unsigned code) { return code < 0x20 && code != '\t' && code != '\n'; }

}  // namespace

RowStream::RowStream(Workbook& book, Worksheet& sheet) : book_(book), sheet_(sheet.handle()) {
    if (!sheet_ || !sheet_->optimize) fail_building(QStringLiteral("row stream"), "sheet does not stream its rows");
    lxw_row* pending = sheet_->optimize_row;
    const bool had_cells = pending->data_changed || pending->row_changed;
    lxw_worksheet_write_single_row(sheet_);
    written_row_ = int(pending->row_num) - (had_cells ? 0 : 1);
    part_ = book_.add_streamed_part();
    if (part_ >= 0) write_to_sheet(streamed_part_marker(part_));
    out_.reserve(size_t(FLUSH_BYTES) + 64 * 1024);
}

RowStream::~RowStream() = default;

void RowStream::start_row(int row) {
    if (finished_ || row <= written_row_ || row >= int(LXW_ROW_MAX)) {
        fail_building(QStringLiteral("row stream"), "row out of order or out of range");
    }
    close_row();
    row_ = row;
    written_row_ = row;
    last_col_ = -1;
}

void RowStream::open_cell(int col, Format format) {
    if (row_ < 0 || col <= last_col_ || col >= int(LXW_COL_MAX)) {
        fail_building(QStringLiteral("row stream"), "cell out of order or out of range");
    }
    if (!row_open_) {
        append(out_, "<row r=\"");
        append_int(out_, row_ + 1);
        append(out_, "\">");
        row_open_ = true;
        if (min_row_ < 0) min_row_ = row_;
        max_row_ = row_;
    }
    last_col_ = col;
    if (min_col_ < 0 || col < min_col_) min_col_ = col;
    if (col > max_col_) max_col_ = col;

    // A cell without a format takes its column's, as the library does.
    if (!format && col < sheet_->col_formats_max) format = sheet_->col_formats[col];
    const int32_t style = format ? lxw_format_get_xf_index(format) : 0;
    append(out_, "<c r=\"");
    append_column_name(out_, col);
    append_int(out_, row_ + 1);
    if (style) {
        append(out_, "\" s=\"");
        append_int(out_, style);
    }
    out_.push_back('"');
}

void RowStream::number(int col, double value, Format format) {
    open_cell(col, format);
    append(out_, "><v>");
    append_number(out_, value);
    append(out_, "</v></c>");
    if (out_.size() >= size_t(FLUSH_BYTES)) flush();
}

void RowStream::blank(int col, Format format) {
    if (!format) return;
    open_cell(col, format);
    append(out_, "/>");
}

void RowStream::text(int col, QStringView text, Format format) {
    // The library takes C strings: a text ends at its first NUL.
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) text = text.left(nul);
    if (text.size() > MAX_CELL_TEXT) {
        text = text.left(MAX_CELL_TEXT);
        if (text.back().isHighSurrogate()) text.chop(1);
    }
    if (text.isEmpty()) {
        blank(col, format);
        return;
    }
    open_cell(col, format);
    append(out_, " t=\"inlineStr\"><is><t>");
    const size_t start = out_.size();
    append_escaped(text);
    // Leading or trailing white space is kept only with xml:space.
    if (std::isspace(static_cast<unsigned char>(out_[size_t(start)])) ||
        std::isspace(static_cast<unsigned char>(out_.back()))) {
        out_.insert(start - 1, " xml:space=\"preserve\"");
    }
    append(out_, "</t></is></c>");
    if (out_.size() >= size_t(FLUSH_BYTES)) flush();
}

void RowStream::append_escaped(QStringView text) {
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            // Pairs and strays alike as QString::toUtf8 encodes them.
            const QByteArray utf8 = text.toUtf8();
            append_escaped_utf8(utf8.constData(), utf8.size());
            return;
        }
    }
    for (const QChar qc : text) {
        const unsigned c = qc.unicode();
        if (c < 0x80) {
            append_escaped_ascii(c);
        } else if (c < 0x800) {
            out_.push_back(char(0xC0 | (c >> 6)));
            out_.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out_.push_back(char(0xE0 | (c >> 12)));
            out_.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out_.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

void RowStream::append_escaped_utf8(const char* utf8, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        append_escaped_ascii(static_cast<unsigned char>(utf8[i]));
    }
}

// One byte below 0x80 as the library escapes it; bytes of multi-byte sequences pass unchanged.
void RowStream::append_escaped_ascii(unsigned c) {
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
            const char code[] = {'_', 'x', '0', '0', HEX[(c >> 4) & 0xF], HEX[c & 0xF], '_', '\0'};
            append(out_, code);
        } else {
            out_.push_back(char(c));
        }
    }
}

void RowStream::close_row() {
    if (!row_open_) return;
    append(out_, "</row>");
    row_open_ = false;
}

void RowStream::write_to_sheet(const std::string& bytes) {
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), sheet_->file);
    if (written != bytes.size() || std::ferror(sheet_->file)) book_.fail_writing(errno);
}

void RowStream::flush() {
    if (out_.empty()) return;
    if (part_ < 0) {
        write_to_sheet(out_);
        out_.clear();
        return;
    }
    std::string full;
    full.reserve(size_t(FLUSH_BYTES) + 64 * 1024);
    full.swap(out_);
    book_.append_streamed(part_, std::move(full));
}

void RowStream::finish() {
    if (finished_) return;
    close_row();
    flush();
    finished_ = true;
    if (min_row_ < 0) return;
    if (lxw_row_t(min_row_) < sheet_->dim_rowmin) sheet_->dim_rowmin = lxw_row_t(min_row_);
    if (lxw_row_t(max_row_) > sheet_->dim_rowmax) sheet_->dim_rowmax = lxw_row_t(max_row_);
    if (lxw_col_t(min_col_) < sheet_->dim_colmin) sheet_->dim_colmin = lxw_col_t(min_col_);
    if (lxw_col_t(max_col_) > sheet_->dim_colmax) sheet_->dim_colmax = lxw_col_t(max_col_);
    // Later cells of the library start below the streamed rows.
    sheet_->optimize_row->row_num = lxw_row_t(max_row_ + 1);
}

}  // namespace export_service::xlsx
