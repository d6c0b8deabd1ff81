#pragma once
// The XML of whole sheet rows, in the very form the library writes for the
// same cells, built without the workbook: so rows can be put together on any
// thread and handed to a RowStream in one piece. Styles are the library's xf
// indices (style_index), taken on the thread that builds the workbook.
#include "app/export_service/xlsx_writer.h"

#include <QStringView>

#include <string>

namespace export_service::xlsx {

// The xf index the library gives `format` (0 without one). The library numbers
// a format the first time it is asked: ask on the workbook's thread before other
// threads use the number.
int style_index(Format format);

// The cells written: rows and columns from 0, each -1 while nothing is written.
struct CellExtent {
    int min_row = -1, max_row = -1, min_col = -1, max_col = -1;
    bool empty() const { return min_row < 0; }
    void add(int row, int col);
    void add(const CellExtent& other);
};

class RowXml {
public:
    // Rows in rising order, the cells of a row in rising columns; throws
    // std::runtime_error (German) otherwise. A row without cells leaves nothing.
    void start_row(int row);
    // `style` 0 writes no style, as the library does for the default format;
    // NO_STYLE is a cell without a format.
    static constexpr int NO_STYLE = -1;
    void number(int col, double value, int style);
    // An empty text is a blank cell with the style; a text ends at its first
    // NUL and is clipped to MAX_CELL_TEXT, as Worksheet::write_string does.
    void text(int col, QStringView text, int style);
    void blank(int col, int style);  // nothing for NO_STYLE
    // Ends the open row; rows started later must still come after the last one.
    void close_row();

    // The XML written so far (with the open row's cells, but not its end).
    std::string& bytes() { return out_; }
    const CellExtent& extent() const { return extent_; }
    int first_row() const { return first_row_; }  // the first row started, -1 before it
    int last_row() const { return row_; }         // the last row started, -1 before the first

private:
    void open_cell(int col, int style);
    void append_escaped_utf8(const char* utf8, qsizetype size);
    void append_escaped_ascii(unsigned c);
    // Encodes `text` (without NUL, at most MAX_CELL_TEXT); false when it holds a
    // surrogate and nothing was appended.
    bool append_escaped_bmp(QStringView text);

    std::string out_;
    int first_row_ = -1;
    int row_ = -1;
    int last_col_ = -1;  // the last column written in row_
    bool row_open_ = false;
    CellExtent extent_;
};

}  // namespace export_service::xlsx
