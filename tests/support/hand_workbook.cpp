/*
 * Builds a small xlsx package in memory and packs it into a zip archive. Cells go into rows that
 * the caller writes, the rows into a worksheet, and the worksheet into the list of parts that is
 * finally stored. The XML is not checked on the way, so malformed input reaches the archive
 * unchanged.
 */
#include "support/hand_workbook.h"

#include <QFile>

#include <zip.h>

namespace hand_workbook {

// Inline text sits in the cell itself, so the package needs no shared strings part. Only `text` is
// escaped; `ref` goes in as given.
QByteArray inline_cell(const QString& ref, const QString& text) {
    return "<c r=\"" + ref.toLatin1() + "\" t=\"inlineStr\"><is><t>" + text.toHtmlEscaped().toUtf8() + "</t></is></c>";
}

QByteArray sheet_of_rows(const QByteArray& rows) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// The parts form a chain: the root relationships name the workbook, whose sheet refers to rId1 in
// its own relationships, which lead to sheet1.xml. Both files can use rId1 because ids count per
// relationships file.
Parts one_sheet_parts(const QByteArray& sheet_xml) {
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Buchungen\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet_xml},
    };
}

bool write_zip(const QString& path, const Parts& parts) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, bytes] : parts) {
        // Not copied by libzip: `parts` outlives the archive, which is closed below.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            if (source) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // libzip reads the buffers and writes the file only on close, so write errors surface here.
    return zip_close(archive) == 0;
}

}  // namespace hand_workbook
