// Date cells with every date format option: the first byte picks the format,
// the second whether the rest is UTF-8 or raw UTF-16. The result is nothing
// for a blank cell, a real ISO date, or the German date message.
#include "fuzz_support.h"

#include "app/import_service/errors.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

#include <QDate>

using namespace import_service;

namespace {

void check_iso(const std::optional<QString>& date, const QString& value) {
    if (!date) return;
    FUZZ_CHECK(date->size() == 10, value + QStringLiteral(" -> ") + *date);
    const QDate parsed = QDate::fromString(*date, Qt::ISODate);
    FUZZ_CHECK(parsed.isValid() && parsed.year() >= 1, value + QStringLiteral(" -> ") + *date);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    ImportOptions options;
    options.date_format = input.pick(fuzz::DATE_FORMATS);
    const bool utf16 = input.byte() & 1;
    const QString value = input.rest_text(utf16);

    check_iso(parse_iso8601_date(value), value);
    try {
        const std::optional<QString> date = parse_date(value, options);
        FUZZ_CHECK(date.has_value() != text::is_blank(value), value);
        check_iso(date, value);
    } catch (const ImportErrorFriendly& e) {
        FUZZ_CHECK(e.message() == QStringLiteral("Ungültiges Datumsformat: ") + text::trim(value), e.message());
    }
    return 0;
}
