// MT940 text as it comes: byte 1 picks the file name ending (.sta, .mt940,
// or .txt, which is read only when its content starts like MT940).
#include "statement_checks.h"

#include "app/import_service/mt940_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const int kind = input.byte() % 3;
    const QByteArray bytes = input.rest();
    try {
        fuzz::check_content(import_service::read_mt940(bytes));
    } catch (const import_service::StatementFormatError& e) {
        FUZZ_CHECK(!e.detail().isEmpty(), QString());
    }
    static const char* const suffixes[3] = {"sta", "mt940", "txt"};
    const QString path = fuzz::statement_scratch_path(2 + (kind == 2), QString::fromLatin1(suffixes[kind]));
    fuzz::write_file(path, bytes);
    if (import_service::is_standard_statement_file(path)) {
        fuzz::read_statement_file(path);
    } else {
        FUZZ_CHECK(kind == 2 && !import_service::looks_like_mt940(bytes), QString());
    }
    return 0;
}
