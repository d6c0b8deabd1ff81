// Amount cells with every decimal and thousands separator option: the first
// byte picks the decimal separator, the second the thousands separator, the
// third whether the rest is UTF-8 or raw UTF-16. The result is a finite
// number or the German amount message quoting the cell as given.
#include "fuzz_support.h"

#include "app/import_service/errors.h"
#include "app/import_service/transaction_record.h"

#include <cmath>

using namespace import_service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    ImportOptions options;
    options.decimal_separator = input.pick(fuzz::DECIMALS);
    options.thousands_separator = input.pick(fuzz::THOUSANDS);
    const bool utf16 = input.byte() & 1;
    const QString value = input.rest_text(utf16);

    (void)detect_thousands_chars(options.thousands_separator,
                                 detect_decimal_separator(value, options.decimal_separator), value);
    try {
        const double amount = parse_amount(value, options);
        FUZZ_CHECK(std::isfinite(amount), value);
    } catch (const ImportErrorFriendly& e) {
        // The value, and for too many digits or an exponent the reason in brackets.
        const QString plain = QStringLiteral("Ungültiger Betrag: ") + value;
        FUZZ_CHECK(
            e.message() == plain || e.message() == plain + QStringLiteral(" (mehr als 13 Stellen vor dem Komma)") ||
                e.message() == plain + QStringLiteral(" (Zahlen in Exponentenschreibweise werden nicht gelesen)"),
            e.message());
    }
    return 0;
}
