#include "app/temporary_files.h"

#include "app/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QUuid>

#include <exception>

namespace temporary_files {
namespace {

const QString RECORD_PREFIX = QStringLiteral(".saldarium_claim_");
const QString RECORD_SUFFIX = QStringLiteral(".txt");
const QString LOCK_SUFFIX = QStringLiteral(".lock");

QString lock_path_of(const QString& record) { return record.left(record.size() - RECORD_SUFFIX.size()) + LOCK_SUFFIX; }

QString data_dir_or_empty() {
    try {
        return config::get_data_dir();
    } catch (const std::exception&) {
        return QString();
    }
}

// Removes one claimed file and SQLite's companions of it.
int remove_claimed(const QString& path) {
    if (!is_own_temporary_name(QFileInfo(path).fileName())) return 0;
    int removed = 0;
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QFileInfo info(path + suffix);
        // A folder or a link under such a name is not what we wrote.
        if (info.isFile() && !info.isSymLink() && QFile::remove(path + suffix)) ++removed;
    }
    return removed;
}

}  // namespace

bool is_own_temporary_name(const QString& file_name) {
    // ".<target>.<12 hex>.tmp" beside a target, ".saldarium_restore_<32 hex>[.<part>].tmp" in the data folder.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+\\.[0-9a-f]{12}|saldarium_restore_[0-9a-f]{32}(\\.[a-z]+)?)\\.tmp$"));
    return pattern.match(file_name).hasMatch();
}

Claim::Claim(const QString& temp_path) {
    const QString dir = data_dir_or_empty();
    if (dir.isEmpty()) return;
    const QString base = QDir(dir).filePath(RECORD_PREFIX + QUuid::createUuid().toString(QUuid::Id128));
    auto lock = std::make_unique<QLockFile>(base + LOCK_SUFFIX);
    lock->setStaleLockTime(0);  // stale only when its process is gone, never by age
    if (!lock->tryLock(0)) return;
    QFile record(base + RECORD_SUFFIX);
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        record.write(QFileInfo(temp_path).absoluteFilePath().toUtf8()) < 0) {
        record.remove();
        return;
    }
    record.close();
    lock_ = std::move(lock);
    record_ = record.fileName();
}

Claim::~Claim() {
    if (!lock_) return;
    QFile::remove(record_);
    lock_->unlock();
}

int remove_stale() {
    const QString dir = data_dir_or_empty();
    if (dir.isEmpty()) return 0;
    int removed = 0;
    const QStringList records =
        QDir(dir).entryList({RECORD_PREFIX + QStringLiteral("*") + RECORD_SUFFIX}, QDir::Files | QDir::Hidden);
    for (const QString& name : records) {
        const QString record = QDir(dir).filePath(name);
        QLockFile lock(lock_path_of(record));
        lock.setStaleLockTime(0);
        // Held by a running writer: its file is still in use.
        if (!lock.tryLock(0)) continue;
        QFile file(record);
        if (file.open(QIODevice::ReadOnly)) {
            removed += remove_claimed(QString::fromUtf8(file.read(4096)).trimmed());
            file.close();
        }
        QFile::remove(record);
        lock.unlock();
    }
    // A writer killed between taking its lock and writing its record leaves the lock alone.
    const QStringList locks =
        QDir(dir).entryList({RECORD_PREFIX + QStringLiteral("*") + LOCK_SUFFIX}, QDir::Files | QDir::Hidden);
    for (const QString& name : locks) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo::exists(path.left(path.size() - LOCK_SUFFIX.size()) + RECORD_SUFFIX)) continue;
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) lock.unlock();  // unlocking removes the file
    }
    return removed;
}

QStringList claimed_paths() {
    const QString dir = data_dir_or_empty();
    QStringList paths;
    if (dir.isEmpty()) return paths;
    const QStringList records =
        QDir(dir).entryList({RECORD_PREFIX + QStringLiteral("*") + RECORD_SUFFIX}, QDir::Files | QDir::Hidden);
    for (const QString& name : records) {
        QFile file(QDir(dir).filePath(name));
        if (file.open(QIODevice::ReadOnly)) paths << QString::fromUtf8(file.read(4096)).trimmed();
    }
    return paths;
}

}  // namespace temporary_files
