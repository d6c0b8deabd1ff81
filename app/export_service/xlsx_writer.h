#pragma once
// A small RAII layer over libxlsxwriter. Every text goes in as a string cell,
// never as a formula, so that a party name starting with "=" stays text.
#include "app/temporary_files.h"
#include "app/c_numeric_locale.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace file_writing {
class AtomicFile;
}

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace export_service::xlsx {

class ChunkedDeflate;

// Cell look. Colours are 0xRRGGBB.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    std::optional<double> font_size;
    std::optional<std::uint32_t> font_color;
    std::optional<std::uint32_t> fill_color;           // solid fill
    std::optional<std::uint32_t> bottom_border_color;  // thin bottom border
    QString num_format;
    enum class HAlign { Default, Center } h_align = HAlign::Default;
    enum class VAlign { Default, Top, Center } v_align = VAlign::Default;
    bool wrap = false;

    QString key() const;
};

using Format = lxw_format*;  // owned by the workbook

class Worksheet {
public:
    explicit Worksheet(lxw_worksheet* sheet = nullptr) : sheet_(sheet) {}
    // Rows and columns count from 0, as in the library.
    void write_string(int row, int col, const QString& text, Format format = nullptr);
    void write_number(int row, int col, double value, Format format = nullptr);
    void write_blank(int row, int col, Format format);
    void set_column(int first_col, int last_col, double width, Format format = nullptr);
    void freeze_panes(int row, int col);
    void hide();
    void activate();
    void hide_gridlines();
    // Drop-down list whose entries come from a cell range ("=Listen!$A$2:$A$4").
    void list_validation_range(int first_row, int col, int last_row, const QString& source_formula, bool allow_blank);
    // Drop-down list with fixed entries.
    void list_validation_values(int first_row, int col, int last_row, const QStringList& values, bool allow_blank);
    lxw_worksheet* handle() const { return sheet_; }

private:
    lxw_worksheet* sheet_;
};

class Workbook {
public:
    // Nothing touches the target before close(): the library writes a temporary
    // file beside it, which replaces the target only when complete. A target that
    // belongs to the database is refused at once. With `stream_rows` every row goes
    // to a temporary file as soon as the next one starts (rows must then be written
    // in order, each sheet before the next) and texts are stored inline: far less
    // memory and time for large sheets; RowStream can then write rows itself.
    explicit Workbook(const QString& path, bool stream_rows = false);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    Worksheet add_worksheet(const QString& name);
    Format format(const CellStyle& wanted);  // one library format per distinct look
    // Throws the German message close() gives when the file cannot be written.
    [[noreturn]] void fail_writing(int error_number) const;
    // Rows that bypass the library (RowStream): compressed as they come and
    // put in place of their marker when the file is written. -1 where that is
    // not available (a workbook without stream_rows, a build without zlib).
    int add_streamed_part();
    void append_streamed(int part, std::string raw);
    // Writes the file; throws std::runtime_error with a German message on
    // failure, and then the target is as it was.
    void close();

private:
    // First, so it outlives the library's writing in close() and the destructor.
    c_numeric_locale::Scope c_numbers_;
    QString path_;
    std::unique_ptr<file_writing::AtomicFile> file_;
    // With streamed rows the library writes here, beside the target, and
    // close() copies its entries into the temporary file with the parts.
    QString library_path_;
    std::unique_ptr<temporary_files::Claim> library_claim_;
    std::vector<std::unique_ptr<ChunkedDeflate>> parts_;
    lxw_workbook* book_ = nullptr;
    std::map<QString, Format> formats_;
};

// Logs the library's English reason and throws the German message for a
// workbook that cannot be built.
[[noreturn]] void fail_building(const QString& what, const char* reason);

// Spreadsheet programs refuse longer cell texts.
constexpr int MAX_CELL_TEXT = 32767;

}  // namespace export_service::xlsx
