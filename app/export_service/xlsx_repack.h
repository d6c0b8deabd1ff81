#pragma once
// The last step of a workbook with streamed rows: the library's zip, whose
// sheets hold a marker where streamed rows belong, copied entry by entry into
// the final file, each marker replaced by its rows, already compressed.
#include "app/export_service/xlsx_deflate.h"

#include <QString>

#include <string>
#include <vector>

class QIODevice;

namespace export_service::xlsx {

struct StreamedPart {
    std::string marker;  // as written into the sheet's rows
    std::vector<DeflatedPiece> pieces;
    std::string tail;  // the last raw bytes of the part
};

// A marker no text of a sheet can contain: the library and the row stream
// both escape control characters.
std::string streamed_part_marker(int id);

// Entries other than the marked sheets are copied without recompressing.
// Returns 0, or the error number of a failed write to `out`; throws
// std::runtime_error (German) when the library's file cannot be read.
int repack_with_parts(const QString& library_file, QIODevice& out, const std::vector<StreamedPart>& parts);

}  // namespace export_service::xlsx
