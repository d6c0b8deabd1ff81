/*
 * Builds an .xlsx workbook through libxlsxwriter and puts it in place only once it is complete.
 * Worksheet methods hand cells, columns and list validations to the library, and its error codes
 * become exceptions. Workbook owns the library's book and shares one library format among equal
 * styles. With streamed rows and zlib, the library writes to a second file beside the target,
 * while ChunkedDeflate parts compress the rows in the background. Workbook::close() must come
 * last: it joins those parts with the library's zip, checks the archive and commits it.
 */
#include "app/export_service/xlsx_writer.h"

#include "app/export_service/xlsx_deflate.h"
#include "app/export_service/xlsx_repack.h"
#include "app/file_writing.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QtGlobal>

#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace export_service::xlsx {
namespace {

// The library's English text goes to the log only; the user reads German.
[[noreturn]] void fail(const QString& what, lxw_error error) { fail_building(what, lxw_strerror(error)); }

// A complete workbook is a consistent zip archive; a cut-off one is not.
bool is_complete_archive(const QString& path) {
    int error = 0;
    // libzip takes UTF-8 names on every platform (Windows' ANSI code page would garble "Jürgen").
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // A failed open is the answer itself, so the code in `error` is not looked at.
    if (!archive) return false;
    // Closes the archive without writing, so the check leaves the file as it was.
    zip_discard(archive);
    return true;
}

// `what` names the library call and reaches the log only, through fail().
void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) fail(QString::fromLatin1(what), error);
}

// Counts UTF-16 units, not visible characters. If the last unit kept is the first half of a pair,
// the result is one unit shorter than MAX_CELL_TEXT.
QString clip_text(const QString& text) {
    if (text.size() <= MAX_CELL_TEXT) return text;
    QString clipped = text.left(MAX_CELL_TEXT);
    // Do not leave half of a surrogate pair behind.
    if (clipped.back().isHighSurrogate()) clipped.chop(1);
    return clipped;
}

}  // namespace

void fail_building(const QString& what, const char* reason) {
    qWarning("libxlsxwriter: %s: %s", qUtf8Printable(what), reason);
    throw std::runtime_error(
        QStringLiteral("Die Excel-Datei konnte nicht aufgebaut werden (interner Fehler der Tabellenausgabe).")
            .toStdString());
}

// Identity of a style in Workbook::format(). An unset optional gives an empty field, so no font
// colour differs from colour 0. The two alignments share one field: values 1 and 2 give 12, which
// stays unambiguous while the vertical value is below 10. A new style property must be added here
// too, or styles differing only in it would share one format.
QString CellStyle::key() const {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(int(bold))
        .arg(int(italic))
        .arg(font_size ? QString::number(*font_size) : QString())
        .arg(font_color ? QString::number(*font_color) : QString())
        .arg(fill_color ? QString::number(*fill_color) : QString())
        .arg(bottom_border_color ? QString::number(*bottom_border_color) : QString())
        .arg(num_format)
        .arg(int(h_align) * 10 + int(v_align))
        .arg(int(wrap));
}

void Worksheet::write_string(int row, int col, const QString& text, Format format) {
    if (text.isEmpty()) {
        // The library stores an empty text as a blank cell anyway.
        if (format) write_blank(row, col, format);
        // Without a format, an empty text leaves the cell unwritten.
        return;
    }
    // Clipped while still UTF-16, so the cut cannot fall inside a UTF-8 sequence.
    const QByteArray utf8 = clip_text(text).toUtf8();
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), utf8.constData(), format),
          "worksheet_write_string");
}

void Worksheet::write_number(int row, int col, double value, Format format) {
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), value, format), "worksheet_write_number");
}

void Worksheet::write_blank(int row, int col, Format format) {
    check(worksheet_write_blank(sheet_, lxw_row_t(row), lxw_col_t(col), format), "worksheet_write_blank");
}

void Worksheet::set_column(int first_col, int last_col, double width, Format format) {
    check(worksheet_set_column(sheet_, lxw_col_t(first_col), lxw_col_t(last_col), width, format),
          "worksheet_set_column");
}

void Worksheet::freeze_panes(int row, int col) { worksheet_freeze_panes(sheet_, lxw_row_t(row), lxw_col_t(col)); }

void Worksheet::hide() { worksheet_hide(sheet_); }

void Worksheet::activate() { worksheet_activate(sheet_); }

void Worksheet::hide_gridlines() { worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES); }

void Worksheet::list_validation_range(int first_row, int col, int last_row, const QString& source_formula,
                                      bool allow_blank) {
    // The library wants a mutable char pointer, so the bytes live in a local that lasts beyond the
    // call.
    QByteArray formula = source_formula.toUtf8();
    lxw_data_validation validation{};
    validation.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
    validation.value_formula = formula.data();
    // OFF has to be said explicitly: a zeroed field means the library's default, which is to
    // ignore blanks.
    validation.ignore_blank = allow_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
    check(worksheet_data_validation_range(sheet_, lxw_row_t(first_row), lxw_col_t(col), lxw_row_t(last_row),
                                          lxw_col_t(col), &validation),
          "worksheet_data_validation_range");
}

void Worksheet::list_validation_values(int first_row, int col, int last_row, const QStringList& values,
                                       bool allow_blank) {
    // `storage` owns the bytes that `pointers` refers to, so both must last until the library call
    // returns.
    std::vector<QByteArray> storage;
    std::vector<const char*> pointers;
    for (const QString& v : values) storage.push_back(v.toUtf8());
    for (const QByteArray& b : storage) pointers.push_back(b.constData());
    // The library takes no count; the null pointer ends the list.
    pointers.push_back(nullptr);
    lxw_data_validation validation{};
    validation.validate = LXW_VALIDATION_TYPE_LIST;
    validation.value_list = const_cast<char**>(pointers.data());
    validation.ignore_blank = allow_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
    // The library refuses a list whose joined values exceed 255 characters, and check() then
    // throws. Longer lists belong in cells, referred to through list_validation_range().
    check(worksheet_data_validation_range(sheet_, lxw_row_t(first_row), lxw_col_t(col), lxw_row_t(last_row),
                                          lxw_col_t(col), &validation),
          "worksheet_data_validation_range");
}

Workbook::Workbook(const QString& path, bool stream_rows)
    : path_(path), file_(std::make_unique<file_writing::AtomicFile>(path)) {
    if (stream_rows && deflate_available()) {
        // Only this mode needs a second file: the library's zip still holds markers and is
        // rewritten by close(). Otherwise library_path_ stays empty, which the other methods read
        // as "no parts", and the library writes straight to the atomic file's temporary path.
        library_path_ = file_writing::temporary_path_beside(file_->target_path());
        library_claim_ = std::make_unique<temporary_files::Claim>(library_path_);
    }
    // The library takes UTF-8 names on every platform.
    const QByteArray name = (library_path_.isEmpty() ? file_->temp_path() : library_path_).toUtf8();
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory, so cells must be written in
    // rising row order.
    options.constant_memory = stream_rows ? LXW_TRUE : LXW_FALSE;
    book_ = workbook_new_opt(name.constData(), &options);
    if (!book_) {
        qWarning("libxlsxwriter: workbook_new failed for %s", name.constData());
        throw std::runtime_error(QStringLiteral("Die Excel-Datei %1 konnte nicht angelegt werden.")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    }
}

Workbook::~Workbook() {
    // Still set only if close() was never reached; frees the book without writing it.
    if (book_) lxw_workbook_free(book_);
    if (!library_path_.isEmpty()) QFile::remove(library_path_);
}

int Workbook::add_streamed_part() {
    // -1 tells the caller that rows must go into the sheet's own row file.
    if (library_path_.isEmpty()) return -1;
    parts_.push_back(std::make_unique<ChunkedDeflate>());
    // The index is also the id close() passes to streamed_part_marker(), so parts must keep their
    // order.
    return int(parts_.size()) - 1;
}

// at() makes a part of -1 throw instead of writing out of bounds.
void Workbook::append_streamed(int part, std::string raw) { parts_.at(std::size_t(part))->append(std::move(raw)); }

Worksheet Workbook::add_worksheet(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book_, utf8.constData());
    if (!sheet)
        throw std::runtime_error(
            QStringLiteral("Tabellenblatt %1 konnte nicht angelegt werden").arg(name).toStdString());
    // Only a handle: the sheet belongs to the book and is gone once close() has run.
    return Worksheet(sheet);
}

// Equal styles get the same pointer, which the book owns and which is valid until close().
Format Workbook::format(const CellStyle& wanted) {
    const QString key = wanted.key();
    auto it = formats_.find(key);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (wanted.bold) format_set_bold(f);
    if (wanted.italic) format_set_italic(f);
    if (wanted.font_size) format_set_font_size(f, *wanted.font_size);
    if (wanted.font_color) format_set_font_color(f, lxw_color_t(*wanted.font_color));
    if (wanted.fill_color) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(*wanted.fill_color));
    }
    if (wanted.bottom_border_color) {
        format_set_bottom(f, LXW_BORDER_THIN);
        format_set_bottom_color(f, lxw_color_t(*wanted.bottom_border_color));
    }
    if (!wanted.num_format.isEmpty()) format_set_num_format(f, wanted.num_format.toUtf8().constData());
    if (wanted.h_align == CellStyle::HAlign::Center) format_set_align(f, LXW_ALIGN_CENTER);
    if (wanted.v_align == CellStyle::VAlign::Top) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    if (wanted.v_align == CellStyle::VAlign::Center) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (wanted.wrap) format_set_text_wrap(f);
    formats_.emplace(key, f);
    return f;
}

void Workbook::fail_writing(int error_number) const {
    throw file_writing::WriteError(
        file_->failure_message(file_writing::describe_errno(error_number ? error_number : EIO)));
}

void Workbook::close() {
    lxw_workbook* book = book_;
    book_ = nullptr;  // workbook_close frees it, also on failure
    // Cleared so that an older error is not reported as the reason for this failure.
    errno = 0;
    const lxw_error error = workbook_close(book);
    // Saved at once, because logging may change errno.
    const int error_number = errno;
    if (error != LXW_NO_ERROR) {
        qWarning("libxlsxwriter: workbook_close for %s: %s", qUtf8Printable(file_->temp_path()), lxw_strerror(error));
        throw file_writing::WriteError(
            file_->failure_message(file_writing::describe_errno(error_number ? error_number : EIO)));
    }
    if (!library_path_.isEmpty()) {
        std::vector<StreamedPart> parts;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            // take() waits for the compression still running and rethrows its failure; tail() is
            // not affected by it.
            parts.push_back({streamed_part_marker(int(i)), parts_[i]->take(), parts_[i]->tail()});
        }
        auto* device = qobject_cast<QFileDevice*>(file_->device());
        const int failed = repack_with_parts(library_path_, *device, parts);
        // Removed before the result is looked at, so it goes on success and failure alike; if
        // repacking throws, the destructor removes it.
        QFile::remove(library_path_);
        if (failed) fail_writing(failed);
        errno = 0;
        // Buffered bytes may fail only here, for instance on a full disk. The check below opens
        // the file by its path and needs them written.
        if (!device->flush()) fail_writing(errno);
    }
    if (!is_complete_archive(file_->temp_path())) {
        throw file_writing::WriteError(file_->failure_message(QStringLiteral("Die Datei ist unvollständig.")));
    }
    // Reached only when every step above succeeded; each failure throws before it.
    file_->commit();
}

}  // namespace export_service::xlsx
