#pragma once
// Whole rows for a sheet of a streamed workbook (Workbook with stream_rows),
// in the very XML the library writes for them, without the library's cell
// objects, copies and printf per cell. Where the workbook can (see
// Workbook::add_streamed_part) the rows are compressed on worker threads while
// later rows are written and the sheet's row file gets only a marker of their
// place; else they go into that file. For large sheets of plain rows: no row
// heights or row formats.
#include "app/export_service/xlsx_row_xml.h"
#include "app/export_service/xlsx_writer.h"

#include <QString>
#include <QStringView>

#include <string>

namespace export_service::xlsx {

class RowStream {
public:
    // Hands the library's pending row to its file first. Rows after the
    // library's own must then come in order through this stream until finish().
    RowStream(Workbook& book, Worksheet& sheet);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Rows in rising order, the cells of a row in rising columns. A row
    // without cells leaves nothing in the file, as with the library.
    void start_row(int row);
    void number(int col, double value, Format format);
    // An empty text is a blank cell with the format; longer texts than a cell
    // takes are clipped as Worksheet::write_string does.
    void text(int col, QStringView text, Format format);
    void blank(int col, Format format);  // without a format nothing is written
    // Rows put together elsewhere (on any thread, with this sheet's styles),
    // all after the rows given so far; the open row is ended first.
    void append(RowXml&& rows);
    // Must be called after the last row. Ends it, hands on what is buffered
    // and tells the sheet its new extent. Throws std::runtime_error (German) when the file cannot be written.
    void finish();

private:
    // The style of a cell: without a format, its column's, as the library does.
    int style_of(int col, Format format) const;
    void check_open();
    void flush_if_full();
    void flush();
    void hand_on(std::string&& bytes);
    void write_to_sheet(const std::string& bytes);

    Workbook& book_;
    int part_ = -1;
    lxw_worksheet* sheet_;
    RowXml xml_;            // its bytes keep their room between flushes
    int written_row_ = -1;  // the last row given to this stream
    bool finished_ = false;
    // Extent of the rows appended whole; merged with xml_'s into the sheet's at finish().
    CellExtent appended_;
};

}  // namespace export_service::xlsx
