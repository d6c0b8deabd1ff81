#include "app/maintenance_service.h"

#include <QHash>

#include "app/clock.h"
#include "app/config.h"
#include "app/database.h"
#include "app/file_writing.h"
#include "app/kept_databases.h"
#include "app/native_paths.h"
#include "app/temporary_files.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sqlite3.h>

namespace maintenance_service {
namespace fs = std::filesystem;

MaintenanceErrorFriendly::MaintenanceErrorFriendly(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

const QString MSG_NO_DATABASE =
    QStringLiteral("Es wurde noch keine lokale Datenbank gefunden. Bitte zuerst mindestens einen Import durchführen.");
const QString MSG_BACKUP_PERMISSION =
    QStringLiteral("Die Sicherungsdatei konnte nicht geschrieben werden. Bitte Zielordner oder Dateirechte prüfen.");
const QString MSG_BACKUP_FAILED = QStringLiteral("Die Sicherung konnte nicht erstellt werden: %1");
const QString MSG_SOURCE_MISSING = QStringLiteral("Die ausgewählte Sicherungsdatei wurde nicht gefunden.");
const QString MSG_WRONG_ENDING =
    QStringLiteral("Bitte eine Datenbank-Sicherungsdatei mit Endung .db, .sqlite, .sqlite3 oder .bak auswählen.");
const QString MSG_NOT_A_DATABASE = QStringLiteral("Die ausgewählte Datei ist keine gültige Datenbank-Sicherung.");
const QString MSG_NOT_OURS =
    QStringLiteral("Die ausgewählte Datei ist keine Datensicherung von Saldarium. Es fehlen Angaben zu %1.");

// The missing tables and columns ("categories, imports.file_hash") as the user names
// what they hold: "Kategorien und Importen".
QString missing_parts_text(const QString& missing) {
    static const QHash<QString, QString> areas = {
        {QStringLiteral("accounts"), QStringLiteral("Konten")},
        {QStringLiteral("budgets"), QStringLiteral("Budgets")},
        {QStringLiteral("categories"), QStringLiteral("Kategorien")},
        {QStringLiteral("imports"), QStringLiteral("Importen")},
        {QStringLiteral("rules"), QStringLiteral("Regeln")},
        {QStringLiteral("settings"), QStringLiteral("Einstellungen")},
        {QStringLiteral("transaction_splits"), QStringLiteral("Aufteilungen")},
        {QStringLiteral("transactions"), QStringLiteral("Buchungen")},
    };
    QStringList named;
    for (const QString& part : missing.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QString area = areas.value(part.section(QLatin1Char('.'), 0, 0), QStringLiteral("weiteren Daten"));
        if (!named.contains(area)) named << area;
    }
    if (named.size() <= 1) return named.value(0);
    const QString last = named.takeLast();
    return named.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}
const QString MSG_RESTORE_PERMISSION = QStringLiteral(
    "Die lokale Datenbank konnte nicht überschrieben werden. Bitte schließen Sie andere geöffnete Instanzen der App.");
const QString MSG_RESTORE_FAILED = QStringLiteral("Die Sicherung konnte nicht wiederhergestellt werden: %1");
const QString MSG_OPEN_FAILED = QStringLiteral("Der Datenordner konnte nicht geöffnet werden: %1");
const QString MSG_SAME_FILE = QStringLiteral("Quelle und Ziel sind dieselbe Datei");
const QString MSG_OWN_FILE = QStringLiteral("Das Ziel ist eine Datei der Datenbank selbst");
const QString MSG_BUSY =
    QStringLiteral("Die Datenbank wird gerade von einer anderen Instanz geändert. Bitte gleich noch einmal versuchen.");
const QString MSG_CHECK_FAILED = QStringLiteral("Die geschriebene Kopie ist fehlerhaft.");

bool is_permission_error(const std::error_code& ec) {
    const std::error_condition c = ec.default_error_condition();
    return c == std::errc::permission_denied || c == std::errc::operation_not_permitted ||
           c == std::errc::read_only_file_system;
}

bool is_permission_errno(int error_number) {
    return is_permission_error(std::error_code(error_number, std::generic_category()));
}

bool same_file(const QString& a, const QString& b) {
    std::error_code ec;
    const bool equivalent = fs::equivalent(native_paths::filesystem_path(a), native_paths::filesystem_path(b), ec);
    return !ec && equivalent;
}

// The file a path names, through a symbolic link.
QString real_file(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? QDir(info.absolutePath()).absoluteFilePath(info.symLinkTarget()) : target;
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
    QFile file;
    if (native_paths::open_for_reading(file, path) != QFileDevice::NoError) return false;
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(16) == header;
}

// A file from elsewhere is opened without trusting its schema: no functions
// with side effects from views or triggers, no writes to the schema table.
void open_defensively(database::Connection& conn) {
    sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

bool passes_quick_check(database::Connection& conn) {
    try {
        const auto rows = conn.fetch_all(QStringLiteral("PRAGMA quick_check"));
        return rows.size() == 1 && rows.front().at(0).toString() == QLatin1String("ok");
    } catch (const database::Error&) {
        return false;
    }
}

bool passes_quick_check(const QString& path) {
    try {
        database::Connection conn(path, false);
        open_defensively(conn);
        return passes_quick_check(conn);
    } catch (const database::Error&) {
        return false;
    }
}

// Why a file operation failed, as the system's error number.
struct CopyFailure {
    int sqlite_code = 0;   // 0 when the failure was not SQLite's
    int system_errno = 0;  // 0 when unknown
};

QString describe(const CopyFailure& failure) {
    if (failure.sqlite_code == SQLITE_BUSY || failure.sqlite_code == SQLITE_LOCKED) return MSG_BUSY;
    if (failure.sqlite_code == SQLITE_FULL) return file_writing::describe_errno(ENOSPC);
    if (failure.sqlite_code == SQLITE_NOMEM) return file_writing::describe_errno(ENOMEM);
    if (failure.sqlite_code == SQLITE_CORRUPT || failure.sqlite_code == SQLITE_NOTADB) return MSG_CHECK_FAILED;
    if (failure.system_errno != 0) return file_writing::describe_errno(failure.system_errno);
    if (failure.sqlite_code == SQLITE_READONLY || failure.sqlite_code == SQLITE_CANTOPEN ||
        failure.sqlite_code == SQLITE_PERM) {
        return file_writing::describe_errno(EACCES);
    }
    return file_writing::describe_errno(EIO);
}

bool is_permission_failure(const CopyFailure& failure) {
    if (failure.system_errno != 0) return is_permission_errno(failure.system_errno);
    return failure.sqlite_code == SQLITE_READONLY || failure.sqlite_code == SQLITE_CANTOPEN ||
           failure.sqlite_code == SQLITE_PERM;
}

// Writes the committed state of the open database into the new file `target`
// through SQLite's backup: a consistent snapshot even while another instance
// writes, and never pages of an unfinished write. Throws CopyFailure.
void snapshot_into(database::Connection& source, const QString& target) {
    {
        // Created here, so that it gets the user's normal file mode and a refusal its system error.
        QFile created(target);
        errno = 0;
        if (!created.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw CopyFailure{0, errno ? errno : EACCES};
    }
    sqlite3* dest = nullptr;
    const QByteArray name = QDir::toNativeSeparators(target).toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failure = [&](int code) {
        CopyFailure f{code & 0xFF, dest ? sqlite3_system_errno(dest) : 0};
        sqlite3_close_v2(dest);
        return f;
    };
    if (rc != SQLITE_OK) throw failure(rc);
    // The copy needs no journal of its own: until the rename it is nobody's database.
    rc = sqlite3_exec(dest, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw failure(rc);
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source.handle(), "main");
    if (!backup) throw failure(sqlite3_errcode(dest));
    // All pages in one step: one read lock on the source for the whole copy.
    errno = 0;
    rc = sqlite3_backup_step(backup, -1);
    // SQLite keeps no system error for a failed backup write; the C library still has it.
    const int system_errno = errno ? errno : sqlite3_system_errno(dest);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        CopyFailure f{rc & 0xFF, system_errno};
        sqlite3_close_v2(dest);
        throw f;
    }
    rc = sqlite3_close(dest);
    if (rc != SQLITE_OK) throw CopyFailure{rc & 0xFF, 0};
}

// Copies the bytes of a file into the new file `target` (created with the
// user's normal file mode). Throws CopyFailure.
void copy_bytes(const QString& source, const QString& target) {
    QFile in;
    errno = 0;
    if (native_paths::open_for_reading(in, source) != QFileDevice::NoError)
        throw CopyFailure{0, errno ? errno : EACCES};
    QFile out(target);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw CopyFailure{0, errno ? errno : EACCES};
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        errno = 0;
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) throw CopyFailure{0, errno ? errno : EIO};
        if (n == 0) break;
        errno = 0;
        if (out.write(buffer.constData(), n) != n) throw CopyFailure{0, errno ? errno : EIO};
    }
    errno = 0;
    if (!file_writing::flush_to_disk(out)) throw CopyFailure{0, errno ? errno : EIO};
}

void set_modification_time(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(time, QFileDevice::FileModificationTime);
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
    if (!QFileInfo::exists(db_path)) return lock;
    try {
        lock.guard.emplace(db_path, false);
        lock.guard->execute_script(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const database::Error& error) {
        lock.guard.reset();
        lock.busy = error.is_busy();
    }
    return lock;
}

void remove_quietly(const QString& path) { QFile::remove(path); }

// Removes the copy unless it was handed on.
struct TempFile {
    QString path;
    ~TempFile() {
        if (!path.isEmpty()) remove_quietly(path);
    }
};

bool passes_integrity_check(database::Connection& conn) {
    try {
        const auto rows = conn.fetch_all(QStringLiteral("PRAGMA integrity_check(1)"));
        return rows.size() == 1 && rows.front().at(0).toString() == QLatin1String("ok");
    } catch (const database::Error&) {
        return false;
    }
}

QString restore_failure(const CopyFailure& failure) {
    if (failure.sqlite_code == SQLITE_CORRUPT || failure.sqlite_code == SQLITE_NOTADB) return MSG_NOT_A_DATABASE;
    if (is_permission_failure(failure)) return MSG_RESTORE_PERMISSION;
    return MSG_RESTORE_FAILED.arg(describe(failure));
}

// The chosen file together with its rollback journal or write-ahead log, in a
// private copy: SQLite then rolls back an unfinished write or replays the
// log's commits as it would for its own file, and the backup API takes the
// committed state from it into `candidate`.
void take_committed_state(const QString& source_path, const QString& private_copy, const QString& candidate) {
    try {
        copy_bytes(source_path, private_copy);
        for (const QString& companion : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
            if (QFileInfo(source_path + companion).isFile())
                copy_bytes(source_path + companion, private_copy + companion);
        }
    } catch (const CopyFailure& failure) {
        throw MaintenanceErrorFriendly(restore_failure(failure));
    }
    if (!has_sqlite_header(private_copy)) throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
    try {
        database::Connection conn(private_copy, false);
        open_defensively(conn);
        snapshot_into(conn, candidate);
    } catch (const CopyFailure& failure) {
        throw MaintenanceErrorFriendly(restore_failure(failure));
    } catch (const database::Error& error) {
        if (error.code() == SQLITE_FULL) {
            throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(file_writing::describe_errno(ENOSPC)));
        }
        throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
    }
}

// The committed state in `temp` as a database of the current schema: fully
// checked, cleared of triggers, views and indexes that are not ours, and migrated.
void prepare_restore_copy(const QString& temp) {
    try {
        database::Connection conn(temp, false);
        open_defensively(conn);
        // A copy taken from a file in WAL mode still says so in its header.
        conn.execute_script(QStringLiteral("PRAGMA journal_mode = DELETE"));
        // The quick check misses index entries that do not match their rows.
        if (!passes_integrity_check(conn)) throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
        const QString missing = database::missing_schema_parts(conn);
        if (!missing.isEmpty()) throw MaintenanceErrorFriendly(MSG_NOT_OURS.arg(missing_parts_text(missing)));
        conn.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        database::drop_foreign_triggers_and_views(conn);
        database::drop_foreign_indexes(conn);
        conn.commit();
    } catch (const database::Error& error) {
        if (error.code() == SQLITE_FULL) {
            throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(file_writing::describe_errno(ENOSPC)));
        }
        throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
    }
    try {
        database::init_db(temp);
    } catch (const database::Error& error) {
        if (error.code() == SQLITE_FULL) {
            throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(file_writing::describe_errno(ENOSPC)));
        }
        throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
    }
    if (!passes_quick_check(temp)) throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);
}

// Keeps the database about to be replaced under its own dated name in the
// data folder and gives that name; the oldest beyond the last few go.
QString keep_previous_database(const QString& db_file, const QString& data_dir) {
    if (!QFileInfo(db_file).isFile()) return QString();
    const QString kept = kept_databases::new_path(data_dir, appclock::now());
    TempFile temp{file_writing::temporary_path_beside(kept)};
    const temporary_files::Claim claim(temp.path);
    try {
        copy_bytes(db_file, temp.path);
    } catch (const CopyFailure& failure) {
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(describe(failure)));
    }
    if (const std::error_code ec = file_writing::replace_file(temp.path, kept)) {
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(file_writing::describe_error(ec)));
    }
    temp.path.clear();
    return kept;
}

// Copies left by an interrupted restore are of no use to anyone; those of a
// restore still running in another instance are left to it.
void remove_interrupted_restores(const QStringList& folders) {
    temporary_files::remove_stale();
    const QStringList claimed = temporary_files::claimed_paths();
    const QStringList patterns = {QStringLiteral(".saldarium_restore_*.tmp*"),
                                  QStringLiteral(".saldarium.vor-wiederherstellung*.tmp")};
    for (const QString& folder : folders) {
        for (const QFileInfo& leftover : QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden)) {
            const QString path = leftover.absoluteFilePath();
            const bool in_use = std::any_of(claimed.begin(), claimed.end(), [&](const QString& c) {
                return path == c || path.startsWith(c + QLatin1Char('-'));
            });
            if (!in_use) QFile::remove(path);
        }
    }
}

}  // namespace

QString default_backup_filename() {
    return QStringLiteral("saldarium_backup_%1.db").arg(appclock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

std::vector<kept_databases::KeptDatabase> kept_databases() { return kept_databases::list(config::get_data_dir()); }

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
    if (file_writing::is_database_file(target_path) || file_writing::is_database_file(real_file(target_path))) {
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(MSG_OWN_FILE));
    }
    const QString target = real_file(target_path);
    if (QFileInfo(target).isDir()) {
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(file_writing::describe_errno(EISDIR)));
    }

    // Written beside the target and renamed over it only when complete and checked:
    // a failure leaves an older backup of that name as it was.
    temporary_files::remove_stale();
    TempFile temp{file_writing::temporary_path_beside(target)};
    const temporary_files::Claim claim(temp.path);
    try {
        database::Connection source(db_path, false);
        snapshot_into(source, temp.path);
    } catch (const CopyFailure& failure) {
        if (is_permission_failure(failure)) throw MaintenanceErrorFriendly(MSG_BACKUP_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(describe(failure)));
    } catch (const database::Error& error) {
        if (error.is_busy()) throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(MSG_BUSY));
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(describe(CopyFailure{error.code(), 0})));
    }
    if (!passes_quick_check(temp.path)) throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(MSG_CHECK_FAILED));
    // The copy carries the database file's permission bits and modification time.
    const QFileInfo db_info(db_path);
    QFile::setPermissions(temp.path, db_info.permissions());
    set_modification_time(temp.path, db_info.lastModified());
    errno = 0;
    if (!file_writing::flush_to_disk(temp.path)) {
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(file_writing::describe_errno(errno ? errno : EIO)));
    }
    if (const std::error_code ec = file_writing::replace_file(temp.path, target)) {
        if (is_permission_error(ec)) throw MaintenanceErrorFriendly(MSG_BACKUP_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_BACKUP_FAILED.arg(file_writing::describe_error(ec)));
    }
    temp.path.clear();
    file_writing::flush_folder(QFileInfo(target).absolutePath());
    return target_path;
}

QString restore_database_from_backup(const QString& source_path, QString* kept_path) {
    // Found by its bytes on the disk: a name that is no UTF-8 reaches us decoded lossily.
    const std::optional<native_paths::Status> source = native_paths::status(source_path);
    if (!source) throw MaintenanceErrorFriendly(MSG_SOURCE_MISSING);
    static const QStringList accepted = {QStringLiteral(".db"), QStringLiteral(".bak"), QStringLiteral(".sqlite"),
                                         QStringLiteral(".sqlite3")};
    if (!accepted.contains(last_ending(source_path))) throw MaintenanceErrorFriendly(MSG_WRONG_ENDING);

    const QString data_dir = config::get_data_dir();
    const QString db_path = config::get_db_path();
    if (same_file(source_path, db_path)) throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(MSG_SAME_FILE));
    // Only a regular file: a FIFO or a device would block or never end.
    if (!source->is_file || !has_sqlite_header(source_path)) throw MaintenanceErrorFriendly(MSG_NOT_A_DATABASE);

    // A linked database file is restored into the file the link points to.
    const QString db_file = real_file(db_path);
    const QString db_folder = QFileInfo(db_file).absolutePath();
    remove_interrupted_restores({data_dir, db_folder});
    // The copy is prepared next to the database and replaces it in one rename:
    // an interrupted or refused restore leaves the current database untouched.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    TempFile temp{QDir(db_folder).filePath(QStringLiteral(".saldarium_restore_%1.tmp").arg(id))};
    const temporary_files::Claim claim(temp.path);
    {
        const QString private_copy =
            QDir(db_folder).filePath(QStringLiteral(".saldarium_restore_%1.quelle.tmp").arg(id));
        const temporary_files::Claim private_claim(private_copy);
        const TempFile private_files[] = {{private_copy},
                                          {private_copy + QStringLiteral("-journal")},
                                          {private_copy + QStringLiteral("-wal")},
                                          {private_copy + QStringLiteral("-shm")}};
        take_committed_state(source_path, private_copy, temp.path);
    }
    prepare_restore_copy(temp.path);
    set_modification_time(temp.path, source->modified);
    if (!file_writing::flush_to_disk(temp.path)) {
        throw MaintenanceErrorFriendly(
            MSG_RESTORE_FAILED.arg(QStringLiteral("Die Kopie konnte nicht gespeichert werden.")));
    }

    OldDatabaseLock lock = lock_old_database(db_path);
    if (lock.busy) throw MaintenanceErrorFriendly(MSG_RESTORE_PERMISSION);
    const QString kept = keep_previous_database(db_file, data_dir);
    QFile::remove(db_file + QStringLiteral("-journal"));
    if (db_file != db_path) QFile::remove(db_path + QStringLiteral("-journal"));
#if defined(Q_OS_WIN)
    lock.guard.reset();  // Windows cannot replace a file that is open
#endif
    const std::error_code ec = file_writing::replace_file(temp.path, db_file);
    lock.guard.reset();  // ends on the old, now replaced file
    if (ec) {
        if (!kept.isEmpty()) QFile::remove(kept);
        if (is_permission_error(ec)) throw MaintenanceErrorFriendly(MSG_RESTORE_PERMISSION);
        throw MaintenanceErrorFriendly(MSG_RESTORE_FAILED.arg(file_writing::describe_error(ec)));
    }
    temp.path.clear();
    file_writing::flush_folder(db_folder);
    kept_databases::remove_older(data_dir);
    if (kept_path) *kept_path = kept;
    return db_path;
}

namespace {

// False when neither the desktop services nor the opener could be started; `reason` says why.
bool open_with_desktop(const QString& path, QString& reason) {
    // Desktop services need a GUI application object; without one go straight to the fallback.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        return true;
    }
#if defined(Q_OS_UNIX)
    // The path goes to the opener as one argument; no shell is involved.
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({path});
    if (!process.startDetached()) {
        reason = process.errorString();
        if (reason.isEmpty()) reason = QStringLiteral("xdg-open konnte nicht gestartet werden");
        return false;
    }
#endif
    return true;
}

}  // namespace

void open_data_directory() {
    QString reason;
    if (!open_with_desktop(config::get_data_dir(), reason)) throw MaintenanceErrorFriendly(MSG_OPEN_FAILED.arg(reason));
}

void open_location(const QString& path) {
    QString reason;
    if (!open_with_desktop(path, reason)) {
        throw MaintenanceErrorFriendly(
            QStringLiteral("„%1“ konnte nicht geöffnet werden: %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

}  // namespace maintenance_service
