#pragma once
// Workbooks written by hand, part by part: for reader inputs that no writer produces.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace hand_workbook {

using Parts = QList<std::pair<QString, QByteArray>>;

// A cell of inline text at `ref`, the text escaped.
QByteArray inline_cell(const QString& ref, const QString& text);
// A worksheet whose sheetData holds `rows`.
QByteArray sheet_of_rows(const QByteArray& rows);
// The parts of a workbook with one sheet "Buchungen", `sheet_xml` as its worksheet.
Parts one_sheet_parts(const QByteArray& sheet_xml);
// `parts` as a zip archive at `path`; false when it could not be written.
bool write_zip(const QString& path, const Parts& parts);

}  // namespace hand_workbook
