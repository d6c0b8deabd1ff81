#include "app/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace config {
namespace {

bool make_path(const QString& path) {
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

QString expand_home(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\"))) {
        return QDir(QDir::homePath()).filePath(path.mid(2));
    }
    return path;
}

}  // namespace

QString get_app_root() {
    // An installed program keeps "assets" next to the executable; a
    // development build falls back to the top of the source tree.
    if (QCoreApplication::instance()) {
        const QString exe_dir = QCoreApplication::applicationDirPath();
        if (QFileInfo(QDir(exe_dir).filePath(QStringLiteral("assets"))).isDir()) return exe_dir;
    }
#ifdef SALDARIUM_SOURCE_DIR
    if (QFileInfo(QStringLiteral(SALDARIUM_SOURCE_DIR)).isDir()) return QStringLiteral(SALDARIUM_SOURCE_DIR);
#endif
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString get_resource_path(const QStringList& components) {
    QString path = get_app_root();
    for (const QString& part : components) path = QDir(path).filePath(part);
    return QDir::cleanPath(path);
}

QString get_data_dir() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString dir = local.isEmpty() ? QDir(get_app_root()).filePath(QStringLiteral("data"))
                                        : QDir(local).filePath(APP_NAME);
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (!make_path(absolute)) {
        throw std::runtime_error(
            QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden.").arg(absolute).toStdString());
    }
    return absolute;
}

QString get_db_path() { return QDir(get_data_dir()).filePath(QStringLiteral("saldarium.db")); }

QString get_desktop_dir() { return QDir(QDir::homePath()).filePath(QStringLiteral("Desktop")); }

QString get_default_export_dir(const QString& custom_path) {
    if (!custom_path.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(expand_home(custom_path)).absoluteFilePath());
        if (make_path(folder)) return folder;
    }
    const QString desktop = get_desktop_dir();
    make_path(desktop);
    return desktop;
}

}  // namespace config
