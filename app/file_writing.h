#pragma once
// Writing files so that a failure never leaves a partial file and never
// destroys an existing one: every writer fills a temporary file beside the
// target, which replaces the target in one rename only when it is complete
// and on the disk. Failures carry German texts for the user.
#include <QFile>
#include <QString>

#include <filesystem>

#include <memory>
#include <stdexcept>
#include <system_error>

namespace temporary_files {
class Claim;
}

namespace file_writing {

// A write that failed; the message is German and names the file.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Forces the written bytes of an open file to the disk: fsync, or FlushFileBuffers on Windows.
// The path for std::filesystem: the native bytes on Unix, UTF-16 on Windows.
std::filesystem::path to_fs_path(const QString& path);

bool flush_to_disk(QFileDevice& file);
bool flush_to_disk(const QString& path);
// After a rename the folder entry itself must reach the disk too (no-op on Windows).
void flush_folder(const QString& folder);

// German text for an operating system error: disk full, read-only, a folder, out of memory, ...
QString describe_error(const std::error_code& error);
QString describe_errno(int error_number);

// True when path is the database file, its journal or another of the data folder's own files.
bool is_database_file(const QString& path);
// Throws WriteError when path must not be overwritten by an export.
void refuse_database_target(const QString& path);

// Replaces target by source (same folder) in one step; the error is empty on success.
std::error_code replace_file(const QString& source, const QString& target);

// A hidden, unique name beside target for its temporary file.
QString temporary_path_beside(const QString& target);

// One file written in the temporary-file-then-rename manner. The target is
// checked and its folder created at once. Either write through device(), or
// let a library write the file named temp_path(). commit() checks, flushes
// and renames; without commit() the temporary file is removed.
class AtomicFile {
public:
    explicit AtomicFile(const QString& target_path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    QString target_path() const { return target_; }
    QString temp_path() const { return temp_; }
    // The opened temporary file; a write error in it fails commit().
    QIODevice* device();
    // Throws WriteError; afterwards the target holds the new content.
    void commit();
    // The German message for a failed write of this file.
    QString failure_message(const QString& reason) const;

private:
    class CheckedFile;
    QString target_;
    QString temp_;
    std::unique_ptr<CheckedFile> file_;
    std::unique_ptr<temporary_files::Claim> claim_;
    bool committed_ = false;
};

}  // namespace file_writing
