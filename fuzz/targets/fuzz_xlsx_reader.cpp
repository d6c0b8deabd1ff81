// Workbook files as they come: the whole input is the file. Finds what
// damaged archives (bad headers, sizes that lie, zip bombs) do to the reader.
#include "xlsx_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_scratch(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    fuzz::read_workbook_file(fuzz::scratch_path());
    return 0;
}
