/*
 * Puts a thin VFS between SQLite and its default one, passing file operations through and stopping
 * a thread inside a chosen journal write. Installation reads the settings, copies the real VFS and
 * registers the copy as default. From then on each file SQLite opens gets a wrapper whose methods
 * forward to the real file behind it, and the write method also counts. The setup state is global
 * and written without a lock, so it has to be complete before other threads open databases.
 */
#include "bench/halt_point.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace bench {
namespace {

struct HaltConfig {
    long long journal_writes = 0;  // 0: no halt
    QByteArray marker;
};

HaltConfig config;
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs halt_vfs;
sqlite3_io_methods halt_methods;

// Our file: the real one follows it in the same allocation.
struct HaltFile {
    // Must stay the first member: SQLite hands back a sqlite3_file pointer, which the methods cast
    // to HaltFile.
    sqlite3_file base;
    sqlite3_file* real;
    bool journal;
    std::atomic<long long> writes;
};

// The real methods must get their own file object, not our wrapper, because they cast it to their
// own layout.
sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<HaltFile*>(file)->real; }

[[noreturn]] void halt_here() {
    QFile marker(QString::fromLocal8Bit(config.marker));
    if (marker.open(QIODevice::WriteOnly)) marker.close();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int halt_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* own = reinterpret_cast<HaltFile*>(file);
    const int rc = own->real->pMethods->xWrite(own->real, data, amount, offset);
    // The write has already reached the real file when it is counted, and failed writes do not
    // count. With a setting of 3, two journal writes return normally and the third is carried out
    // but never returns to SQLite.
    if (rc == SQLITE_OK && own->journal && ++own->writes == config.journal_writes) halt_here();
    return rc;
}

int halt_close(sqlite3_file* file) { return real_of(file)->pMethods->xClose(real_of(file)); }
int halt_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return real_of(file)->pMethods->xRead(real_of(file), data, amount, offset);
}
int halt_truncate(sqlite3_file* file, sqlite3_int64 size) {
    return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int halt_sync(sqlite3_file* file, int flags) { return real_of(file)->pMethods->xSync(real_of(file), flags); }
int halt_file_size(sqlite3_file* file, sqlite3_int64* size) {
    return real_of(file)->pMethods->xFileSize(real_of(file), size);
}
int halt_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int halt_unlock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int halt_check_reserved(sqlite3_file* file, int* out) {
    return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int halt_file_control(sqlite3_file* file, int op, void* arg) {
    return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int halt_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int halt_device(sqlite3_file* file) { return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file)); }

int halt_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* own = reinterpret_cast<HaltFile*>(file);
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    // SQLite supplies raw memory and runs no constructors, so the counter is constructed in place.
    new (&own->writes) std::atomic<long long>(0);
    const int rc = real_vfs->xOpen(real_vfs, name, own->real, flags, out_flags);
    // Without a real file SQLite calls no method of ours, xClose included.
    own->base.pMethods = rc == SQLITE_OK && own->real->pMethods ? &halt_methods : nullptr;
    return rc;
}

// Version 1 methods: a rollback journal needs neither shared memory nor memory mapping.
void fill_methods() {
    std::memset(&halt_methods, 0, sizeof halt_methods);
    halt_methods.iVersion = 1;
    halt_methods.xClose = halt_close;
    halt_methods.xRead = halt_read;
    halt_methods.xWrite = halt_write;
    halt_methods.xTruncate = halt_truncate;
    halt_methods.xSync = halt_sync;
    halt_methods.xFileSize = halt_file_size;
    halt_methods.xLock = halt_lock;
    halt_methods.xUnlock = halt_unlock;
    halt_methods.xCheckReservedLock = halt_check_reserved;
    halt_methods.xFileControl = halt_file_control;
    halt_methods.xSectorSize = halt_sector_size;
    halt_methods.xDeviceCharacteristics = halt_device;
}

}  // namespace

void install_halt_point() {
    bool ok = false;
    const long long writes = qEnvironmentVariable("SALDARIUM_BENCH_HALT_JOURNAL_WRITES").toLongLong(&ok);
    config.marker = qgetenv("SALDARIUM_BENCH_HALT_MARKER");
    // A second call must stop here: the default VFS would then be our own, and halt_open would end
    // up calling itself.
    if (!ok || writes <= 0 || config.marker.isEmpty() || real_vfs) return;
    config.journal_writes = writes;
    real_vfs = sqlite3_vfs_find(nullptr);
    if (!real_vfs) return;
    fill_methods();
    halt_vfs = *real_vfs;
    halt_vfs.zName = "saldarium_halt";
    // SQLite allocates this many bytes per file, so there must be room for both objects. If
    // HaltFile takes 32 bytes and the real file 120, it allocates 152 and the real file starts at
    // byte 32.
    halt_vfs.szOsFile = int(sizeof(HaltFile)) + real_vfs->szOsFile;
    halt_vfs.xOpen = halt_open;
    sqlite3_vfs_register(&halt_vfs, 1);
}

}  // namespace bench
