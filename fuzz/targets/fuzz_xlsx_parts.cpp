// The XML inside a workbook. Random bytes rarely make a valid archive, so the
// input carries the parts themselves, separated by NUL bytes, in this order:
// sheet, shared strings, styles, workbook, workbook relationships, package
// relationships. A part the input does not reach gets its usual content. The
// harness packs them into a real archive and reads it.
#include "xlsx_checks.h"

#include <zip.h>

namespace {

// Same order as the parts in the input and in DEFAULT_PARTS; the shared index ties content to its
// archive path.
const char* const PART_NAMES[] = {
    "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",       "xl/styles.xml",
    "xl/workbook.xml",          "xl/_rels/workbook.xml.rels", "_rels/.rels",
};

// Together these form one consistent workbook, so an input that damages one part still meets valid
// neighbours. The header cells point at shared strings 0 to 2, C2 at string 3, whose text is split
// over two runs, and A2 uses style 1, which leads to the custom date format 164.
const char* const DEFAULT_PARTS[] = {
    // sheet
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
    R"(<row r="2"><c r="A2" s="1"><v>46098</v></c><c r="B2"><v>-12.4</v></c><c r="C2" t="s"><v>3</v></c></row>)"
    R"(</sheetData></worksheet>)",
    // shared strings
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">)"
    R"(<si><t>Buchungstag</t></si><si><t>Betrag</t></si><si><t>Verwendungszweck</t></si>)"
    R"(<si><r><t>Br</t></r><r><t>ötchen</t></r></si></sst>)",
    // styles
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>)"
    R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>)",
    // workbook
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Buchungen" sheetId="1" r:id="rId1"/></sheets></workbook>)",
    // workbook relationships
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)",
    // package relationships
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)",
};

// Must equal the length of both arrays above, as the loops index them up to this count.
constexpr int PART_COUNT = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // An input with one NUL gives two parts, sheet and shared strings, and the other four are
    // filled from the defaults. Two NULs in a row give an empty part, which stays empty. Anything
    // after the sixth part is ignored.
    QList<QByteArray> parts = input.split('\0');
    // Splitting an empty input still gives one empty part; clearing it lets the default sheet in,
    // so the empty input tests the intact workbook.
    if (input.isEmpty()) parts.clear();
    while (parts.size() < PART_COUNT) parts.append(QByteArray(DEFAULT_PARTS[parts.size()]));

    const QByteArray path = fuzz::scratch_path().toLocal8Bit();
    int error = 0;
    // Truncating drops whatever an earlier run left at this path, so no old member survives.
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) fuzz::violated("zip_open", QString::number(error));
    for (int i = 0; i < PART_COUNT; ++i) {
        // The 0 leaves the buffer with the caller. libzip reads it only in zip_close(), so the
        // parts must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        if (!source) fuzz::violated("zip_source_buffer");
        // On success the archive takes over the source, so it is not freed here.
        const zip_int64_t index = zip_file_add(archive, PART_NAMES[i], source, ZIP_FL_OVERWRITE);
        if (index < 0) fuzz::violated("zip_file_add");
        // Stored without compression, which spares the time for deflating on each run.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The file is written only here, so it must succeed before the reader opens the path.
    if (zip_close(archive) != 0) fuzz::violated("zip_close");

    fuzz::read_workbook_file(fuzz::scratch_path());
    return 0;
}
