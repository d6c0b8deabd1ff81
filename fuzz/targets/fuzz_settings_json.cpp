// Stored JSON settings, as a damaged or hand-edited database can hold them:
// the application settings, the remembered import options and the stored
// layouts of the reports tab and the bookings table. Every input goes through
// every loader. Each loader gives a usable value (defaults for anything it
// cannot read) and reads back what its own writer stores.
#include "fuzz_support.h"

#include "app/import_service/option_settings.h"
#include "app/json_text.h"
#include "app/reports_view_service.h"
#include "app/settings_service.h"
#include "app/transactions_columns.h"

#include <QVariant>

namespace {

// Lone surrogates cannot be written as UTF-8, so texts holding them cannot
// survive a stored round trip; that is not the loader's doing.
bool storable(const QString& s) { return QString::fromUtf8(s.toUtf8()) == s; }
bool storable(const QStringList& list) {
    for (const QString& s : list) {
        if (!storable(s)) return false;
    }
    return true;
}

void app_settings(const QString& text) {
    const settings_service::AppSettings loaded = settings_service::parse_settings_json(text);
    if (!storable({loaded.start_tab, loaded.default_chart_type, loaded.export_directory})) return;
    const QString stored = settings_service::settings_json_text(loaded);
    FUZZ_CHECK(settings_service::parse_settings_json(stored) == loaded, stored);
}

void import_options(const QString& text) {
    const import_service::ImportOptions loaded = import_service::import_options_from_json(text);
    FUZZ_CHECK(!loaded.separator.isEmpty() && !loaded.encoding.isEmpty() && !loaded.decimal_separator.isEmpty() &&
                   !loaded.date_format.isEmpty(),
               import_service::import_options_json(loaded));
    if (!storable({loaded.separator, loaded.encoding, loaded.decimal_separator, loaded.thousands_separator,
                   loaded.date_format})) {
        return;
    }
    const QString stored = import_service::import_options_json(loaded);
    FUZZ_CHECK(import_service::import_options_from_json(stored) == loaded, stored);
    (void)loaded.to_display_text();
}

void reports_layout(const QString& text) {
    const QVariant stored(text);
    if (const auto order = reports_view::parse_panel_order(stored)) {
        FUZZ_CHECK(order->size() == reports_view::DEFAULT_PANEL_ORDER.size(), order->join(u','));
        json_text::Array array;
        for (const QString& key : *order) array.emplace_back(key);
        const QString again = json_text::dump(json_text::Value(std::move(array)));
        FUZZ_CHECK(reports_view::parse_panel_order(QVariant(again)) == order, again);
    }
    if (const auto sizes = reports_view::parse_splitter_sizes(stored)) {
        FUZZ_CHECK(sizes->size() == 3, QString());
        json_text::Array array;
        for (int size : *sizes) array.emplace_back(size);
        const QString again = json_text::dump(json_text::Value(std::move(array)));
        FUZZ_CHECK(reports_view::parse_splitter_sizes(QVariant(again)) == sizes, again);
    }
}

void column_layout(const QString& text) {
    const QVariant stored(text);
    const QStringList keys = transactions_columns::parse_key_list(stored);
    const QStringList order = transactions_columns::target_order(keys);
    FUZZ_CHECK(order.isEmpty() || order.size() == transactions_columns::column_count(), order.join(u','));
    if (storable(keys)) {
        const QString again = transactions_columns::dump_key_list(keys);
        FUZZ_CHECK(transactions_columns::parse_key_list(QVariant(again)) == keys, again);
    }
    (void)transactions_columns::parse_widths(stored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    app_settings(text);
    import_options(text);
    reports_layout(text);
    column_layout(text);
    return 0;
}
