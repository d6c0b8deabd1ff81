#pragma once
// Application identity and every path rule. No other unit builds these paths.
#include <QString>
#include <QStringList>

namespace config {

inline const QString APP_NAME = QStringLiteral("Saldarium");
inline const QString APP_DISPLAY_NAME = QStringLiteral("Saldarium");
// From the build (CMake's project version), the one place the version is kept.
inline const QString APP_VERSION = QStringLiteral(SALDARIUM_VERSION);

QString get_app_root();
QString get_resource_path(const QStringList& components);

// Where the data folder is, and whether it is the old folder beside the
// executable that is kept because the user's database still lives there.
struct DataLocation {
    QString dir;
    bool legacy = false;
    QString standard_dir;  // the per-user folder that would be used otherwise
};
// The rule itself, from its three inputs: LOCALAPPDATA wins when set; otherwise
// the per-user folder, unless only the legacy folder holds a database.
DataLocation choose_data_location(const QString& local_app_data, const QString& standard_dir,
                                  const QString& legacy_dir);
// The rule applied to this process (environment, platform, executable folder).
DataLocation get_data_location();
// The platform's per-user data folder for the application ("~/.local/share/Saldarium").
QString get_standard_data_dir();
// data/ beside the executable, where earlier versions kept the database.
QString get_legacy_data_dir();

// Creates the folder when missing; a failure throws std::runtime_error.
QString get_data_dir();
QString get_db_path();
QString get_desktop_dir();
QString get_default_export_dir(const QString& custom_path);

}  // namespace config
