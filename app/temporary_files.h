#pragma once
// Temporary files of our own that a killed program leaves behind. Each writer
// claims its temporary file while it works: a record in the data folder with
// a lock that dies with the process. A record whose lock is stale names a
// file nobody writes any more; remove_stale() removes it. Files that were
// never claimed by us are never touched.
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace temporary_files {

class Claim {
public:
    // Best effort: when the data folder cannot take the record, nothing is claimed.
    explicit Claim(const QString& temp_path);
    ~Claim();  // releases the record; removing the file itself is the writer's job
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    std::unique_ptr<QLockFile> lock_;
    QString record_;
};

// True for a name of the form our writers give their temporary files.
bool is_own_temporary_name(const QString& file_name);

// Removes the temporary files of writers that ended without cleaning up
// (with SQLite's -journal, -wal and -shm beside them); gives how many files.
int remove_stale();

// The files that running writers hold claimed just now.
QStringList claimed_paths();

}  // namespace temporary_files
