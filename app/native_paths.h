#pragma once
// File names as the file system stores them. On Linux a name is bytes, and Qt
// reads them as UTF-8: a Latin-1 "Ums\xe4tze.csv" from an old archive becomes
// "Ums\uFFFDtze.csv", which QFile cannot open any more. These functions find
// such a file again from its lossy name, and keep the exact bytes wherever we
// get them (the command line, a file URL). On Windows names are UTF-16 and all
// of this is plain QFile.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace native_paths {

// The path given by the system's bytes (a command line argument, a URL's
// bytes). Its text is the lossy decoding; bytes that do not decode are
// remembered, so that opening the text later finds exactly this file.
QString from_native(const QByteArray& bytes);
// A local file URL (from a file dialog or a drop) as a path, keeping the
// bytes of its percent-encoded name. Empty for a URL that is no local file.
QString from_url(const QUrl& url);

// The bytes of the existing entry the path names. A name that does not exist
// as spelled counts when its lossy decoding matches exactly one entry of its
// folder; none or several: nullopt.
std::optional<QByteArray> find(const QString& path);

struct Status {
    bool is_file = false;  // a regular file (through symbolic links)
    bool is_dir = false;
    qint64 size = 0;
    QDateTime modified;
};
// What the path names, through symbolic links; nullopt when nothing (or not one entry) matches.
std::optional<Status> status(const QString& path);
bool exists(const QString& path);

// Opens the regular file the path names for reading, without ever blocking
// (a FIFO is refused, not waited on). NoError on success; otherwise the
// reason, with errno set by the failed call.
QFileDevice::FileError open_for_reading(QFile& file, const QString& path);

// The path for std::filesystem, with the bytes found on the disk.
std::filesystem::path filesystem_path(const QString& path);

}  // namespace native_paths
