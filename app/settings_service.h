#pragma once
// The application settings record, stored as one JSON text in the settings
// table. Unreadable stored text silently gives the defaults.
#include "app/json_text.h"

#include <QString>
#include <QStringList>

namespace settings_service {

inline const QString SETTINGS_KEY = QStringLiteral("app_settings_json");

// The five known settings (member defaults are the defaults), plus whatever
// further entries a caller wants stored with them. `extra` keeps its order;
// load_app_settings never fills it, since unknown stored keys are dropped.
// A stored value of an unexpected JSON type keeps the default; a number in
// a flag counts by its truth (0 is false).
struct AppSettings {
    QString start_tab = QStringLiteral("start");
    QString default_chart_type = QStringLiteral("pie");
    bool remember_import_options = true;
    bool show_help_on_start = false;
    QString export_directory;
    json_text::Object extra;

    bool operator==(const AppSettings& other) const;
};

inline const AppSettings DEFAULT_APP_SETTINGS{};
// The known keys in their stored order.
inline const QStringList DEFAULT_APP_SETTING_KEYS{
    QStringLiteral("start_tab"), QStringLiteral("default_chart_type"), QStringLiteral("remember_import_options"),
    QStringLiteral("show_help_on_start"), QStringLiteral("export_directory")};

AppSettings load_app_settings();
void save_app_settings(const AppSettings& settings = AppSettings{});

// The stored JSON text of a record: the five known keys in order, then the
// extra entries (an extra entry with a known key replaces that value in place).
QString settings_json_text(const AppSettings& settings);
// The record read from a stored text; the defaults when it is not a JSON object.
AppSettings parse_settings_json(const QString& text);

}  // namespace settings_service
