/*
 * Translates between Qt path strings and the byte names the system uses, so that on Unix a file
 * whose name does not decode can still be found and opened. Names enter through from_native and
 * from_url, which record the original bytes under their lossy text in one table for the whole
 * process. On the way back find looks in that table, then tries the text as spelled, then searches
 * folders. The Unix versions of status, open_for_reading and filesystem_path all resolve through
 * it, while on Windows Qt's own conversions are enough.
 */
#include "app/native_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>

#if !defined(Q_OS_WIN)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace native_paths {

#if defined(Q_OS_WIN)

QString from_native(const QByteArray& bytes) { return QFile::decodeName(bytes); }

QString from_url(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : QString(); }

std::optional<QByteArray> find(const QString& path) {
    // exists() follows links, so the second test is what lets a dangling link count as found.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return std::nullopt;
    return QFile::encodeName(path);
}

std::optional<Status> status(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    return Status{info.isFile(), info.isDir(), info.size(), info.lastModified()};
}

QFileDevice::FileError open_for_reading(QFile& file, const QString& path) {
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::NoError ? QFileDevice::OpenError : file.error();
    return QFileDevice::NoError;
}

std::filesystem::path filesystem_path(const QString& path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

#else

namespace {

// Names given to us as bytes that do not decode, by their lossy text.
struct Remembered {
    // Guards bytes; from_native and find both hold it while they use the table.
    QMutex mutex;
    // Two names with the same lossy text share one key, and the later one replaces the earlier.
    QHash<QString, QByteArray> bytes;
};

Remembered& remembered() {
    static Remembered names;
    return names;
}

// lstat does not follow links, so a dangling link is present too.
bool present(const QByteArray& bytes) {
    struct stat st;
    return ::lstat(bytes.constData(), &st) == 0;
}

// An empty folder is the start of a relative path: "" and "a" give "a", "/" and "a" give "/a",
// "/d" and "a" give "/d/a".
QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    if (folder.isEmpty()) return name;
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

// The one entry of the folder whose name decodes to `name`.
std::optional<QByteArray> matching_entry(const QByteArray& folder, const QString& name) {
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir) return std::nullopt;
    std::optional<QByteArray> match;
    bool several = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entry_name(entry->d_name);
        if (entry_name == "." || entry_name == ".." || QFile::decodeName(entry_name) != name) continue;
        // Bytes 61 FF and 61 FE both decode to "a" plus U+FFFD. With two candidates nothing is
        // returned, rather than perhaps the wrong file.
        if (match) {
            several = true;
            break;
        }
        match = entry_name;
    }
    ::closedir(dir);
    if (several) return std::nullopt;
    return match;
}

QFileDevice::FileError error_for(int error_number) {
    switch (error_number) {
    case EACCES:
    case EPERM:
        return QFileDevice::PermissionsError;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return QFileDevice::ResourceError;
    default:
        return QFileDevice::OpenError;
    }
}

}  // namespace

QString from_native(const QByteArray& bytes) {
    const QString text = QFile::decodeName(bytes);
    // Only names that do not survive the round trip need an entry: byte FF becomes U+FFFD, which
    // encodes as EF BF BD.
    if (QFile::encodeName(text) != bytes) {
        Remembered& names = remembered();
        const QMutexLocker lock(&names.mutex);
        names.bytes.insert(text, bytes);
    }
    return text;
}

QString from_url(const QUrl& url) {
    if (!url.isLocalFile()) return QString();
    // A URL naming a host is a network share; it has no bytes of our own.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return url.toLocalFile();
    // Fully encoded, the path keeps the bytes that are no UTF-8 as %XX.
    return from_native(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::optional<QByteArray> find(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    {
        // Bytes we were given win, even over a file that is really named with U+FFFD.
        Remembered& names = remembered();
        const QMutexLocker lock(&names.mutex);
        const auto it = names.bytes.constFind(path);
        // Remembered bytes whose file is gone are passed over, and the search goes on with the
        // spelled name.
        if (it != names.bytes.constEnd() && present(*it)) return *it;
    }
    const QByteArray spelled = QFile::encodeName(path);
    if (present(spelled)) return spelled;
    if (!path.contains(QChar::ReplacementCharacter)) return std::nullopt;
    // Component by component: the ones that exist as spelled are taken as
    // they are, a lossy one is looked up in its folder.
    const QStringList parts = path.split(QLatin1Char('/'));
    // For "/d/x" with a lossy x, found grows from "/" to "/d", and then x is looked up among the
    // entries of "/d".
    QByteArray found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (i == 0 && part.isEmpty()) {
            found = "/";
            continue;
        }
        const QByteArray next = joined(found, QFile::encodeName(part));
        // An empty part comes from a doubled or trailing slash. The dot names must pass here
        // because matching_entry skips them.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || present(next)) {
            found = next;
            continue;
        }
        if (!part.contains(QChar::ReplacementCharacter)) return std::nullopt;
        const std::optional<QByteArray> entry = matching_entry(found, part);
        if (!entry) return std::nullopt;
        found = joined(found, *entry);
    }
    return found;
}

std::optional<Status> status(const QString& path) {
    const std::optional<QByteArray> bytes = find(path);
    if (!bytes) return std::nullopt;
    struct stat st;
    // stat follows links, so a dangling link that find accepted still has no status.
    if (::stat(bytes->constData(), &st) != 0) return std::nullopt;
    const qint64 msecs = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
    return Status{S_ISREG(st.st_mode), S_ISDIR(st.st_mode), qint64(st.st_size), QDateTime::fromMSecsSinceEpoch(msecs)};
}

QFileDevice::FileError open_for_reading(QFile& file, const QString& path) {
    const std::optional<QByteArray> bytes = find(path);
    if (!bytes) {
        // Callers such as copy_bytes read errno after a failure, so the failure paths here set it
        // or leave the system's value.
        errno = ENOENT;
        return QFileDevice::OpenError;
    }
    // Without blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(bytes->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_for(errno);
    struct stat st = {};
    // Checking the descriptor instead of the path means the file tested is the one that gets read,
    // even if the name changes hands meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = folder ? EISDIR : EINVAL;
        return QFileDevice::OpenError;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Only the open had to be non-blocking; the other flags are kept.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);  // the lossy name, for messages
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return QFileDevice::OpenError;
    }
    return QFileDevice::NoError;
}

// A path that does not exist yet, such as a new backup target, falls back to its plain encoding.
std::filesystem::path filesystem_path(const QString& path) {
    return std::filesystem::path(find(path).value_or(QFile::encodeName(path)).toStdString());
}

#endif

bool exists(const QString& path) { return status(path).has_value(); }

}  // namespace native_paths
