#pragma once
// Reading XLSX workbooks (also .xlsm and the template variants) with libzip and
// QXmlStreamReader. Sheets are found through the workbook's relationships.
// Every read is bounded, so a zip bomb or a damaged file ends in an XlsxError.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace import_service {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct XlsxLimits {
    qint64 max_uncompressed_bytes = 200LL * 1024 * 1024;  // all parts read, together
    qint64 max_cells = 2'000'000;                         // cells of one sheet, padding included
    // Characters of all cell texts read, a shared string counted at each use:
    // one long string reused many times would otherwise grow without bound.
    qint64 max_text_chars = 100'000'000;
};

struct XlsxCell {
    enum class Kind { Empty, Text, Number, Date, Boolean, Error };
    Kind kind = Kind::Empty;
    // Text: as stored (missing-value markers become empty); Number: integer text
    // when integral, else the shortest text that reads back; Date: "2026-03-17 00:00:00";
    // Boolean: "WAHR"/"FALSCH"; Error and Empty: empty.
    QString text;
    double number = 0.0;  // Number, Date (the serial) and Boolean
};

struct XlsxSheet {
    QString name;
    std::vector<std::vector<XlsxCell>> rows;  // row i is sheet row i+1
};

class XlsxWorkbook {
public:
    // Throws XlsxError when the file is no readable workbook or no regular file
    // (a FIFO or device would block or never end).
    explicit XlsxWorkbook(const QString& path, const XlsxLimits& limits = {});
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    QStringList sheet_names() const;  // in workbook order
    XlsxSheet read_sheet(int index);  // throws XlsxError

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Text cells that count as a missing value and come back empty.
bool is_missing_value_marker(const QString& text);

// Formats a number cell the way the import table wants it.
QString xlsx_number_text(double value);

}  // namespace import_service
