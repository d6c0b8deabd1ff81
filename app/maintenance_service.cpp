#include "app/maintenance_service.h"

#include "app/clock.h"
#include "app/config.h"
#include "app/database.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif
#include <system_error>

namespace maintenance_service {
namespace fs = std::filesystem;

MaintenanceErrorFriendly::MaintenanceErrorFriendly(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

const QString MSG_NO_DATABASE = QStringLiteral(
    "Es wurde noch keine lokale Datenbank gefunden. Bitte zuerst mindestens einen Import durchführen.");
const QString MSG_BACKUP_PERMISSION = QStringLiteral(
    "Die Sicherungsdatei konnte nicht geschrieben werden. Bitte Zielordner oder Dateirechte prüfen.");
const QString MSG_BACKUP_FAILED = QStringLiteral("Die Sicherung konnte nicht erstellt werden: %1");
const QString MSG_SOURCE_MISSING = QStringLiteral("Die ausgewählte Sicherungsdatei wurde nicht gefunden.");
const QString MSG_WRONG_ENDING = QStringLiteral(
    "Bitte eine Datenbank-Sicherungsdatei mit Endung .db, .sqlite, .sqlite3 oder .bak auswählen.");
const QString MSG_NOT_A_DATABASE = QStringLiteral("Die ausgewählte Datei ist keine gültige Datenbank-Sicherung.");
const QString MSG_RESTORE_PERMISSION = QStringLiteral(
    "Die lokale Datenbank konnte nicht überschrieben werden. Bitte schließen Sie andere geöffnete Instanzen der App.");
const QString MSG_RESTORE_FAILED = QStringLiteral("Die Sicherung konnte nicht wiederhergestellt werden: %1");
const QString MSG_OPEN_FAILED = QStringLiteral("Der Datenordner konnte nicht geöffnet werden: %1");
const QString MSG_SAME_FILE = QStringLiteral("Quelle und Ziel sind dieselbe Datei");

fs::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

bool is_permission_error(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

QString describe(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

bool same_file(const QString& a, const QString& b) {
    std::error_code ec;
    const bool equivalent = fs::equivalent(to_fs_path(a), to_fs_path(b), ec);
    return !ec && equivalent;
}

// Copies the file and gives the copy the source's modification time and permission bits.
std::error_code copy_with_metadata(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return ec;
    const auto status = fs::status(source, ec);
    if (ec) return ec;
    fs::permissions(target, status.permissions(), fs::perm_options::replace, ec);
    if (ec) return ec;
    const auto modified = fs::last_write_time(source, ec);
    if (ec) return ec;
    fs::last_write_time(target, modified, ec);
    return ec;
}

// The last ending of the file name in lower case, leading dots of the name not counting.
QString last_ending(const QString& path) {
    QString name = QFileInfo(path).fileName();
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('.')) ++start;
    name = name.mid(start);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    return text::lower(name.mid(dot));
}

bool has_sqlite_header(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(16) == header;
}

bool passes_quick_check(const QString& path) {
    try {
        database::Connection conn(path, false);
        const auto rows = conn.fetch_all(QStringLiteral("PRAGMA quick_check"));
        return rows.size() == 1 && rows.front().at(0).toString() == QLatin1String("ok");
    } catch (const database::Error&) {
        return false;
    }
}

// Forces the copied bytes to disk before the copy replaces the database.
bool flush_to_disk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// A journal left next to the database by a crashed write belongs to the old
// file: taking the exclusive lock makes SQLite roll it back first. The lock is
// kept until the new file is in place, so that no other instance can start a
// write on the old file in between. Empty when another program holds a lock
// past the busy timeout; a damaged old file is replaced without a lock.
struct OldDatabaseLock {
    std::optional<database::Connection> guard;
    bool busy = false;
};

OldDatabaseLock lock_old_database(const QString& db_path) {
    OldDatabaseLock lock;
    try {
        lock.guard.emplace(db_path, false);
        lock.guard->execute_script(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const database::Error& error) {
        lock.guard.reset();
        lock.busy = error.is_busy();
    }
    return lock;
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

QString default_backup_filename() {
    return QStringLiteral("saldarium_backup_%1.db").arg(appclock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

QString create_database_backup(const QString& target_path) {
    const QString db_path = config::get_db_path();
    if (!QFileInfo::exists(db_path)) throw MaintenanceErrorFriendly(MSG_NO_DATABASE);

    const QString parent = QFileInfo(target_path).absolutePath();
    if (!QDir().mkpath(parent)) {
        throw std::runtime_error(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.")
                                     .arg(QDir::toNativeSeparators(parent))
                                     .toStdString());
    }
    if (same_file(db_path, target_path)) throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(MSG_SAME_FILE));

    const std::error_code ec = copy_with_metadata(to_fs_path(db_path), to_fs_path(target_path));
    if (ec) {
        if (is_permission_error(ec)) throw MaintenanceErrorFriendly(MSG_BACKUP_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(describe(ec)));
    }
    return target_path;
}

QString restore_database_from_backup(const QString& source_path) {
    const QFileInfo source(source_path);
    if (!source.exists()) throw MaintenanceErrorFriendly(MSG_SOURCE_MISSING);
    static const QStringList accepted = {QStringLiteral(".db"), QStringLiteral(".bak"), QStringLiteral(".sqlite"),
                                         QStringLiteral(".sqlite3")};
    if (!accepted.contains(last_ending(source_path))) throw MaintenanceErrorFriendly(MSG_WRONG_ENDING);

    const QString data_dir = config::get_data_dir();
    const QString db_path = config::get_db_path();
    if (same_file(source_path, db_path)) throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(MSG_SAME_FILE));
    // Refuse anything that is not a readable SQLite file before it can replace the user's data.
    if (!source.isFile() || !has_sqlite_header(source_path)) throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);

    // Copies left by an interrupted restore are of no use to anyone.
    for (const QString& leftover : QDir(data_dir).entryList({QStringLiteral(".saldarium_restore_*.tmp")},
                                                            QDir::Files | QDir::Hidden)) {
        QFile::remove(QDir(data_dir).filePath(leftover));
    }
    // Copy next to the database first and replace it in one rename: an interrupted copy
    // leaves the current database untouched.
    const QString temp_path = QDir(data_dir).filePath(
        QStringLiteral(".saldarium_restore_%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const fs::path temp = to_fs_path(temp_path);
    std::error_code ec = copy_with_metadata(to_fs_path(source_path), temp);
    if (ec) {
        remove_quietly(temp);
        if (is_permission_error(ec)) throw MaintenanceErrorFriendly(MSG_RESTORE_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(describe(ec)));
    }
    if (!passes_quick_check(temp_path)) {
        remove_quietly(temp);
        throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
    }
    if (!flush_to_disk(temp_path)) {
        remove_quietly(temp);
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(QStringLiteral("Die Kopie konnte nicht gespeichert werden.")));
    }
    OldDatabaseLock lock = lock_old_database(db_path);
    if (lock.busy) {
        remove_quietly(temp);
        throw MaintenanceErrorFriendly(MSG_RESTORE_PERMISSION);
    }
    QFile::remove(db_path + QStringLiteral("-journal"));
#if defined(Q_OS_WIN)
    lock.guard.reset();  // Windows cannot replace a file that is open
#endif
    fs::rename(temp, to_fs_path(db_path), ec);
    lock.guard.reset();  // ends on the old, now replaced file
    if (ec) {
        remove_quietly(temp);
        if (is_permission_error(ec)) throw MaintenanceErrorFriendly(MSG_RESTORE_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(describe(ec)));
    }
    return db_path;
}

void open_data_directory() {
    const QString data_dir = config::get_data_dir();
    // Desktop services need a GUI application object; without one go straight to the fallback.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(data_dir))) {
        return;
    }
#if defined(Q_OS_UNIX)
    // The folder goes to the opener as one argument; no shell is involved.
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({data_dir});
    if (!process.startDetached()) {
        QString reason = process.errorString();
        if (reason.isEmpty()) reason = QStringLiteral("xdg-open konnte nicht gestartet werden");
        throw MaintenanceErrorFriendly(MSG_OPEN_FAILED.arg(reason));
    }
#endif
}

}  // namespace maintenance_service
