/*
 * Turns the import options into one JSON text and back, and keeps that text under a single
 * settings key. Saving dumps the fields and stores the text; loading fetches it and parses it
 * again. Parsing starts from a default ImportOptions and falls back to it field by field, so a
 * text with missing keys still gives a complete set.
 */
#include "app/import_service/option_settings.h"

#include "app/database.h"
#include "app/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace import_service {

QString import_options_json(const ImportOptions& options) {
    return json_text::dump(json_text::Object{
        {QStringLiteral("separator"), options.separator},
        {QStringLiteral("encoding"), options.encoding},
        {QStringLiteral("decimal_separator"), options.decimal_separator},
        {QStringLiteral("thousands_separator"), options.thousands_separator},
        {QStringLiteral("date_format"), options.date_format},
    });
}

ImportOptions import_options_from_json(const QString& json) {
    const ImportOptions defaults;
    if (json.isEmpty()) return defaults;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return defaults;
    const QJsonObject obj = doc.object();
    // Missing and null both give nullopt, while an empty string stays a value; the two callers
    // below treat that empty string differently. A number such as 5 is read as "5".
    auto text_of = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        if (v.isString()) return v.toString();
        // The values are not checked against the option tables.
        return v.toVariant().toString();
    };
    auto non_empty_or = [&](const char* key, const QString& fallback) {
        const std::optional<QString> v = text_of(key);
        return (v && !v->isEmpty()) ? *v : fallback;
    };
    ImportOptions o;
    o.separator = non_empty_or("separator", defaults.separator);
    o.encoding = non_empty_or("encoding", defaults.encoding);
    o.decimal_separator = non_empty_or("decimal_separator", defaults.decimal_separator);
    // The thousands separator may be empty, so only a missing or null key takes the default here;
    // non_empty_or would replace a stored "".
    const std::optional<QString> thousands = text_of("thousands_separator");
    o.thousands_separator = thousands ? *thousands : defaults.thousands_separator;
    o.date_format = non_empty_or("date_format", defaults.date_format);
    return o;
}

ImportOptions load_import_options() {
    const QVariant stored = database::get_setting(IMPORT_OPTIONS_SETTING);
    if (stored.isNull()) return ImportOptions{};
    return import_options_from_json(stored.toString());
}

void save_import_options(const ImportOptions& options) {
    database::set_setting(IMPORT_OPTIONS_SETTING, import_options_json(options));
}

}  // namespace import_service
