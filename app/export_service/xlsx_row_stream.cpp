/*
 * Writes rows of XML for one sheet of a constant-memory workbook, past the library's own cell
 * functions. Cells collect in xml_, and flush() passes them on in pieces: to the workbook's
 * compressor when it gave this stream a part, else straight into the sheet's row file. Both ways
 * keep row order, tracked in written_row_ across the library's rows, own rows and appended ones.
 * finish() must run before the workbook is closed, or buffered rows and the sheet's extent are
 * missing.
 */
#include "app/export_service/xlsx_row_stream.h"

#include "app/export_service/xlsx_repack.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>

namespace export_service::xlsx {
namespace {

// Handed on for compression in pieces of about this size.
constexpr size_t FLUSH_BYTES = 1024 * 1024;
// The size is checked after a cell is written, so the buffer runs past FLUSH_BYTES by part of that
// cell. The margin takes this without reallocating.
constexpr size_t ROOM = FLUSH_BYTES + 64 * 1024;

[[noreturn]] void fail_order(const char* reason) { fail_building(QStringLiteral("row stream"), reason); }

}  // namespace

RowStream::RowStream(Workbook& book, Worksheet& sheet) : book_(book), sheet_(sheet.handle()) {
    if (!sheet_ || !sheet_->optimize) fail_building(QStringLiteral("row stream"), "sheet does not stream its rows");
    lxw_row* pending = sheet_->optimize_row;
    // Read before the row is written out, because writing resets these flags. With cells in
    // pending row 4 the stream may begin at row 5; with none, row 4 itself is still free.
    const bool had_cells = pending->data_changed || pending->row_changed;
    lxw_worksheet_write_single_row(sheet_);
    written_row_ = int(pending->row_num) - (had_cells ? 0 : 1);
    part_ = book_.add_streamed_part();
    // Only after the pending row is out, so that the marker stands behind the library's rows.
    if (part_ >= 0) write_to_sheet(streamed_part_marker(part_));
    xml_.bytes().reserve(ROOM);
}

RowStream::~RowStream() = default;

int RowStream::style_of(int col, Format format) const {
    if (!format && col >= 0 && col < sheet_->col_formats_max) format = sheet_->col_formats[col];
    return style_index(format);
}

void RowStream::check_open() {
    if (finished_) fail_order("row after the end of the stream");
}

void RowStream::start_row(int row) {
    check_open();
    // xml_ checks only rows started through itself; the library's and the appended ones are known
    // here alone.
    if (row <= written_row_) fail_order("row out of order or out of range");
    xml_.start_row(row);
    written_row_ = row;
}

void RowStream::number(int col, double value, Format format) {
    xml_.number(col, value, style_of(col, format));
    flush_if_full();
}

void RowStream::blank(int col, Format format) {
    if (!format) return;
    xml_.blank(col, style_index(format));
}

void RowStream::text(int col, QStringView text, Format format) {
    // Handled here because style_of falls back to 0, not to NO_STYLE, and RowXml::text would then
    // write a blank cell for an unformatted empty text.
    if (text.isEmpty() || text.front() == QChar(u'\0')) {
        blank(col, format);
        return;
    }
    xml_.text(col, text, style_of(col, format));
    flush_if_full();
}

void RowStream::append(RowXml&& rows) {
    check_open();
    if (rows.first_row() < 0) return;
    if (rows.first_row() <= written_row_) fail_order("row out of order or out of range");
    xml_.close_row();
    // Buffered rows go first, or they would land behind the appended ones.
    flush();
    rows.close_row();
    appended_.add(rows.extent());
    written_row_ = rows.last_row();
    hand_on(std::move(rows.bytes()));
}

void RowStream::write_to_sheet(const std::string& bytes) {
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), sheet_->file);
    if (written != bytes.size() || std::ferror(sheet_->file)) book_.fail_writing(errno);
}

void RowStream::flush_if_full() {
    if (xml_.bytes().size() >= FLUSH_BYTES) flush();
}

void RowStream::hand_on(std::string&& bytes) {
    if (bytes.empty()) return;
    if (part_ < 0) {
        write_to_sheet(bytes);
        return;
    }
    // Large appended rows in pieces of the usual size: the pieces being
    // compressed at once then hold no more than flushed ones.
    size_t from = 0;
    // With 2.5 MiB one piece of 1 MiB is cut off and the remaining 1.5 MiB go as one. A cut may
    // fall inside a tag, as the pieces are joined again.
    while (bytes.size() - from > 2 * FLUSH_BYTES) {
        book_.append_streamed(part_, bytes.substr(from, FLUSH_BYTES));
        from += FLUSH_BYTES;
    }
    if (from > 0) bytes.erase(0, from);
    book_.append_streamed(part_, std::move(bytes));
}

void RowStream::flush() {
    std::string& pending = xml_.bytes();
    if (pending.empty()) return;
    if (part_ < 0) {
        write_to_sheet(pending);
        pending.clear();
        return;
    }
    // The full buffer is given away, so a new one with the same room takes its place.
    std::string full;
    full.reserve(ROOM);
    full.swap(pending);
    book_.append_streamed(part_, std::move(full));
}

void RowStream::finish() {
    if (finished_) return;
    xml_.close_row();
    flush();
    finished_ = true;
    CellExtent extent = xml_.extent();
    extent.add(appended_);
    if (extent.empty()) return;
    if (lxw_row_t(extent.min_row) < sheet_->dim_rowmin) sheet_->dim_rowmin = lxw_row_t(extent.min_row);
    if (lxw_row_t(extent.max_row) > sheet_->dim_rowmax) sheet_->dim_rowmax = lxw_row_t(extent.max_row);
    if (lxw_col_t(extent.min_col) < sheet_->dim_colmin) sheet_->dim_colmin = lxw_col_t(extent.min_col);
    if (lxw_col_t(extent.max_col) > sheet_->dim_colmax) sheet_->dim_colmax = lxw_col_t(extent.max_col);
    // Later cells of the library start below the streamed rows.
    sheet_->optimize_row->row_num = lxw_row_t(extent.max_row + 1);
}

}  // namespace export_service::xlsx
