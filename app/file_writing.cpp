/*
 * Writes a file's new content to a temporary file beside the target and renames it over the target
 * once the bytes are on the disk. An AtomicFile picks the real target and the temporary name when
 * constructed, is filled through device() or by a library writing to temp_path(), and takes effect
 * only in commit(). File errors go through describe_error(), which turns them into German
 * sentences carried by WriteError. The database check runs before anything is created, so a
 * refused target leaves no folder or temporary file behind.
 */
#include "app/file_writing.h"

#include "app/config.h"
#include "app/temporary_files.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <filesystem>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace file_writing {
namespace fs = std::filesystem;

// The text is kept twice: what() returns it as UTF-8 bytes, message() as the original QString.
WriteError::WriteError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

fs::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The path with symbolic links resolved where it exists, else cleaned.
QString resolved(const QString& path) {
    // canonicalFilePath() is empty for a path that does not exist, so a file still to be created
    // falls back to its cleaned absolute path.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Resolves links in the folder part only. The file itself need not exist, and if it is a link, the
// result is the folder holding the link, not the one it points to.
QString resolved_folder(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder;
}

// Matches by prefix, so names with something appended, such as "saldarium.db-wal", count as well.
// Upper and lower case are treated alike.
bool is_own_file_name(const QString& name) {
    return name.startsWith(QLatin1String("saldarium.db"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("saldarium.vor-wiederherstellung"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String(".saldarium"), Qt::CaseInsensitive);
}

}  // namespace

bool flush_to_disk(QFileDevice& file) {
    // flush() hands Qt's own buffer to the system first; the system call below can only force out
    // what the system has already received.
    if (!file.flush()) return false;
#if defined(Q_OS_WIN)
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Serves a file that someone else wrote and closed, as when a library filled temp_path(). Syncing
// works per file, so a freshly opened handle is enough.
bool flush_to_disk(const QString& path) {
    QFile file(path);
#if defined(Q_OS_WIN)
    if (!file.open(QIODevice::ReadWrite)) return false;  // FlushFileBuffers needs write access
#else
    if (!file.open(QIODevice::ReadOnly)) return false;
#endif
    return flush_to_disk(file);
}

void flush_folder(const QString& folder) {
#if !defined(Q_OS_WIN)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // Failures are ignored here: commit() calls this after the rename, when the new content is
    // already in place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

// errno values belong to the generic category, which lets describe_error() compare them with
// std::errc names.
QString describe_errno(int error_number) {
    return describe_error(std::error_code(error_number, std::generic_category()));
}

QString describe_error(const std::error_code& error) {
    // Maps system-specific codes, such as those a failed rename gives on Windows, to portable
    // conditions. EDQUOT has no std::errc name and is therefore compared by its number.
    const std::error_condition condition = error.default_error_condition();
    if (condition == std::errc::no_space_on_device || condition == std::errc::file_too_large
#ifdef EDQUOT
        || (condition.category() == std::generic_category() && condition.value() == EDQUOT)
#endif
    ) {
        return QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz frei.");
    }
    if (condition == std::errc::read_only_file_system) {
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    }
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted) {
        return QStringLiteral("Keine Berechtigung. Bitte Zielordner oder Dateirechte prüfen.");
    }
    if (condition == std::errc::is_a_directory) return QStringLiteral("Das Ziel ist ein Ordner, keine Datei.");
    if (condition == std::errc::not_enough_memory) return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    if (condition == std::errc::no_such_file_or_directory) {
        return QStringLiteral("Die Datei oder der Ordner wurde nicht gefunden.");
    }
    if (condition == std::errc::not_a_directory) return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy) {
        return QStringLiteral("Die Datei wird gerade von einem anderen Programm verwendet.");
    }
    return QStringLiteral("Ein- oder Ausgabefehler (Fehlercode %1).").arg(error.value());
}

bool is_database_file(const QString& path) {
    if (path.isEmpty()) return false;
    const QString db_path = config::get_db_path();
    // The database path may itself be a link, so both the folder of the link and the folder of the
    // file it points to are collected.
    QStringList folders = {resolved_folder(db_path)};
    const QString db_target = resolved(db_path);
    folders << resolved_folder(db_target);
    const QString wanted = resolved(path);
    if (wanted == db_target || wanted == resolved(config::get_data_dir())) return true;
    // The file names count only inside the database folders; a file called "saldarium.db" in an
    // unrelated folder is not matched. The link's own name and its target's name are both checked.
    if (!folders.contains(resolved_folder(path)) && !folders.contains(resolved_folder(wanted))) return false;
    return is_own_file_name(QFileInfo(path).fileName()) || is_own_file_name(QFileInfo(wanted).fileName());
}

void refuse_database_target(const QString& path) {
    if (is_database_file(path)) {
        throw WriteError(QStringLiteral("Die Datei %1 gehört zur Datenbank von Saldarium und wird nicht "
                                        "überschrieben. Bitte einen anderen Dateinamen oder Ordner wählen.")
                             .arg(native(path)));
    }
}

// The rename swaps the folder entry in one step but cannot cross file systems, which is why the
// temporary file sits in the target's folder.
std::error_code replace_file(const QString& source, const QString& target) {
    std::error_code ec;
    fs::rename(to_fs_path(source), to_fs_path(target), ec);
    return ec;
}

// For "liste.xlsx" this gives ".liste.xlsx.", twelve hexadecimal digits and ".tmp". The random
// part keeps two writers of the same target apart.
QString temporary_path_beside(const QString& target) {
    const QFileInfo info(target);
    return QDir(info.absolutePath())
        .filePath(
            QStringLiteral(".%1.%2.tmp").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// Remembers the system's error number of the first failed write, for a German text.
class AtomicFile::CheckedFile : public QFile {
public:
    using QFile::QFile;
    int saved_errno = 0;
    // Only the first failure is kept, since later ones are often mere consequences. EIO stands in
    // when the system set no number, so a failure never looks like 0.
    void remember_errno() {
        if (saved_errno == 0) saved_errno = errno ? errno : EIO;
    }

protected:
    qint64 writeData(const char* data, qint64 len) override {
        // Cleared first, because a successful call does not reset errno and an old value would be
        // reported as the cause.
        errno = 0;
        const qint64 written = QFile::writeData(data, len);
        if (written != len) remember_errno();
        return written;
    }
};

// target_ must be set before the folder check, because failure_message() names it. Nothing is
// opened here; the temporary file appears only when device() is called or a library writes to
// temp_path().
AtomicFile::AtomicFile(const QString& target_path) {
    refuse_database_target(target_path);
    const QFileInfo info(target_path);
    // A link is followed: the file it points to gets the new content.
    target_ = info.isSymLink() ? resolved(target_path) : QDir::cleanPath(info.absoluteFilePath());
    if (QFileInfo(target_).isDir())
        throw WriteError(failure_message(describe_error(std::make_error_code(std::errc::is_a_directory))));
    const QString folder = QFileInfo(target_).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw WriteError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(native(folder)));
    }
    // What a killed earlier writer left behind goes before this one writes.
    temporary_files::remove_stale();
    temp_ = temporary_path_beside(target_);
    claim_ = std::make_unique<temporary_files::Claim>(temp_);
}

AtomicFile::~AtomicFile() {
    if (committed_) return;
    // Closed before removal, as Windows does not delete a file that is still open.
    if (file_) file_->close();
    QFile::remove(temp_);
}

QString AtomicFile::failure_message(const QString& reason) const {
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2").arg(native(target_), reason);
}

// Opens on the first call and returns the same device afterwards. A null file_ tells commit() that
// a library wrote the file, and because of Truncate a first call after such a write would empty
// it.
QIODevice* AtomicFile::device() {
    if (!file_) {
        file_ = std::make_unique<CheckedFile>(temp_);
        errno = 0;
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const int error_number = errno ? errno : EACCES;
            // Dropping the unopened file lets a later call try again and keeps commit() from
            // treating it as written.
            file_.reset();
            throw WriteError(failure_message(describe_errno(error_number)));
        }
    }
    return file_.get();
}

void AtomicFile::commit() {
    // Ends in a throw, so nothing after a call to it runs. The target has not been touched at any
    // of these points.
    auto fail = [&](int error_number) {
        if (file_) file_->close();
        QFile::remove(temp_);
        throw WriteError(failure_message(describe_errno(error_number ? error_number : EIO)));
    };
    if (file_) {
        errno = 0;
        // Small writes may still sit in Qt's buffer, so a full disk can show up only here. An
        // error number saved by an earlier write wins over this one.
        if (!file_->flush()) file_->remember_errno();
        if (file_->saved_errno != 0 || file_->error() != QFileDevice::NoError) fail(file_->saved_errno);
        errno = 0;
        if (!flush_to_disk(*file_)) fail(errno);
        // Must be closed before the rename, which Windows refuses for a file held open this way.
        file_->close();
    } else {
        // Without device() a file must exist under temp_path(); otherwise there is nothing to
        // rename.
        if (!QFileInfo(temp_).isFile()) fail(ENOENT);
        errno = 0;
        if (!flush_to_disk(temp_)) fail(errno);
    }
    const std::error_code ec = replace_file(temp_, target_);
    if (ec) {
        QFile::remove(temp_);
        throw WriteError(failure_message(describe_error(ec)));
    }
    // Set only after the rename succeeded; from here on the destructor leaves the files alone.
    committed_ = true;
    flush_folder(QFileInfo(target_).absolutePath());
}

}  // namespace file_writing
