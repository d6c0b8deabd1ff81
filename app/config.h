#pragma once
// Application identity and every path rule. No other unit builds these paths.
#include <QString>
#include <QStringList>

namespace config {

inline const QString APP_NAME = QStringLiteral("Saldarium");
inline const QString APP_DISPLAY_NAME = QStringLiteral("Saldarium");
inline const QString APP_VERSION = QStringLiteral("0.61.0");

QString get_app_root();
QString get_resource_path(const QStringList& components);
// Creates the folder when missing; a failure throws std::runtime_error.
QString get_data_dir();
QString get_db_path();
QString get_desktop_dir();
QString get_default_export_dir(const QString& custom_path);

}  // namespace config
