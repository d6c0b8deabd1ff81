/*
 * Converts the settings record to and from its JSON text and keeps that text under SETTINGS_KEY.
 * Reading starts from a default record and overwrites just the fields whose stored value has a
 * usable type, so one odd value does not cost the others. Writing puts out the whole record, known
 * keys first.
 */
#include "app/settings_service.h"

#include "app/database.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace settings_service {
namespace {

// A stored text field of another JSON type keeps the default: none of the
// text settings has a sensible reading of a number or a list.
void read_text(const QJsonObject& obj, const QString& key, QString& field) {
    // A missing key yields an undefined value, which is no string either, so the default stays.
    const QJsonValue v = obj.value(key);
    if (v.isString()) field = v.toString();
}

// Booleans as stored; numbers count by truth (0 is false), like a flag
// written by hand as 0/1. Anything else keeps the default.
void read_flag(const QJsonObject& obj, const QString& key, bool& field) {
    // 1 and 0.5 both read as true, while the text "false" is neither a boolean nor a number and
    // leaves the default.
    const QJsonValue v = obj.value(key);
    if (v.isBool())
        field = v.toBool();
    else if (v.isDouble())
        field = v.toDouble() != 0.0;
}

}  // namespace

// The order of the extra entries counts, since their dumped texts are compared: the same entries
// in another order make two records unequal.
bool AppSettings::operator==(const AppSettings& other) const {
    // json_text::Value has no equality; compare extras through their text.
    return start_tab == other.start_tab && default_chart_type == other.default_chart_type &&
           remember_import_options == other.remember_import_options && show_help_on_start == other.show_help_on_start &&
           export_directory == other.export_directory &&
           json_text::dump(json_text::Value(extra)) == json_text::dump(json_text::Value(other.extra));
}

QString settings_json_text(const AppSettings& settings) {
    json_text::Object obj{
        {QStringLiteral("start_tab"), settings.start_tab},
        {QStringLiteral("default_chart_type"), settings.default_chart_type},
        {QStringLiteral("remember_import_options"), settings.remember_import_options},
        {QStringLiteral("show_help_on_start"), settings.show_help_on_start},
        {QStringLiteral("export_directory"), settings.export_directory},
    };
    for (const auto& [key, value] : settings.extra) {
        // The search covers entries already appended from extra, so of two extras with the same
        // key the later value wins. An extra "start_tab" overwrites the first entry and the object
        // still has five.
        auto it = std::find_if(obj.begin(), obj.end(), [&key = key](const auto& entry) { return entry.first == key; });
        if (it != obj.end())
            it->second = value;
        else
            obj.emplace_back(key, value);
    }
    return json_text::dump(json_text::Value(std::move(obj)));
}

AppSettings parse_settings_json(const QString& text) {
    AppSettings settings;
    if (text.isEmpty()) return settings;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with an array at the top fails here too, and the untouched defaults are returned.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return settings;
    const QJsonObject obj = doc.object();
    read_text(obj, QStringLiteral("start_tab"), settings.start_tab);
    read_text(obj, QStringLiteral("default_chart_type"), settings.default_chart_type);
    read_flag(obj, QStringLiteral("remember_import_options"), settings.remember_import_options);
    read_flag(obj, QStringLiteral("show_help_on_start"), settings.show_help_on_start);
    read_text(obj, QStringLiteral("export_directory"), settings.export_directory);
    return settings;
}

AppSettings load_app_settings() {
    const QVariant stored = database::get_setting(SETTINGS_KEY);
    // Null means that nothing has been stored under the key.
    if (stored.isNull()) return AppSettings{};
    return parse_settings_json(stored.toString());
}

void save_app_settings(const AppSettings& settings) {
    // Replaces the stored text as a whole; entries from an earlier save are not merged in.
    database::set_setting(SETTINGS_KEY, settings_json_text(settings));
}

}  // namespace settings_service
