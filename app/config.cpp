#include "app/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace config {
namespace {

bool make_path(const QString& path) { return QDir().mkpath(path) && QFileInfo(path).isDir(); }

QString expand_home(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\"))) {
        return QDir(QDir::homePath()).filePath(path.mid(2));
    }
    return path;
}

}  // namespace

QString get_app_root() {
    // An installed program keeps "assets" next to the executable, or the
    // package unpacks them below share/saldarium beside the bin folder.
    if (QCoreApplication::instance()) {
        const QDir exe_dir(QCoreApplication::applicationDirPath());
        if (QFileInfo(exe_dir.filePath(QStringLiteral("assets"))).isDir()) return exe_dir.path();
        const QString shared = QDir::cleanPath(exe_dir.filePath(QStringLiteral("../share/saldarium")));
        if (QFileInfo(QDir(shared).filePath(QStringLiteral("assets"))).isDir()) return shared;
        return exe_dir.path();
    }
    return QDir::currentPath();
}

QString get_resource_path(const QStringList& components) {
    QString path = get_app_root();
    for (const QString& part : components) path = QDir(path).filePath(part);
    return QDir::cleanPath(path);
}

DataLocation choose_data_location(const QString& local_app_data, const QString& standard_dir,
                                  const QString& legacy_dir) {
    const auto absolute = [](const QString& dir) { return QDir::cleanPath(QFileInfo(dir).absoluteFilePath()); };
    if (!local_app_data.isEmpty()) return {absolute(QDir(local_app_data).filePath(APP_NAME)), false, QString()};
    const QString standard = standard_dir.isEmpty() ? QString() : absolute(standard_dir);
    const auto has_db = [](const QString& dir) {
        return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("saldarium.db"))).isFile();
    };
    // An existing database is never moved: while only the old place holds
    // one, the old place stays the data folder.
    if (!legacy_dir.isEmpty() && has_db(legacy_dir) && !has_db(standard)) {
        return {absolute(legacy_dir), true, standard};
    }
    if (standard.isEmpty()) return {legacy_dir.isEmpty() ? QString() : absolute(legacy_dir), false, standard};
    return {standard, false, standard};
}

QString get_standard_data_dir() {
    // What AppLocalDataLocation names for this application, whichever program
    // asks (the bench and the tests carry other application names).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(APP_NAME);
}

QString get_legacy_data_dir() {
    if (!QCoreApplication::instance()) return QString();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

DataLocation get_data_location() {
    return choose_data_location(qEnvironmentVariable("LOCALAPPDATA"), get_standard_data_dir(), get_legacy_data_dir());
}

QString get_data_dir() {
    const QString absolute = get_data_location().dir;
    if (absolute.isEmpty() || !make_path(absolute)) {
        throw std::runtime_error(
            QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.").arg(absolute).toStdString());
    }
    return absolute;
}

QString get_db_path() { return QDir(get_data_dir()).filePath(QStringLiteral("saldarium.db")); }

QString get_desktop_dir() {
    // The desktop the user sees, by the platform's own name for it (on Windows
    // possibly inside OneDrive, on a German Linux desktop "Schreibtisch"); the
    // home folder where the platform names none or it does not exist, so that
    // no "Desktop" folder appears beside the real one.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) return QDir::homePath();
    return QDir::cleanPath(desktop);
}

QString get_default_export_dir(const QString& custom_path) {
    if (!custom_path.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(expand_home(custom_path)).absoluteFilePath());
        if (make_path(folder)) return folder;
    }
    return get_desktop_dir();
}

}  // namespace config
