// camt XML as it comes, alone or packed: byte 1 says whether the rest is
// the .xml file itself or a .zip archive (damaged archives, members that are
// no camt, sizes that lie). The XML reader also runs on the bytes directly.
#include "statement_checks.h"

#include "app/import_service/camt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const bool zip = input.byte() % 2 == 1;
    const QByteArray bytes = input.rest();
    if (!zip) {
        try {
            fuzz::check_content(import_service::read_camt(bytes));
        } catch (const import_service::StatementFormatError& e) {
            FUZZ_CHECK(!e.detail().isEmpty(), QString());
        }
    }
    const QString path = fuzz::statement_scratch_path(zip ? 1 : 0, zip ? QStringLiteral("zip") : QStringLiteral("xml"));
    fuzz::write_file(path, bytes);
    fuzz::read_statement_file(path);
    return 0;
}
