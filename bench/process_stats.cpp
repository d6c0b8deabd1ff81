/*
 * Reads each figure afresh from the operating system on every call and keeps no state. The
 * platform branch is chosen at compile time. A failed read gives -1 just like an unsupported
 * platform, so callers cannot tell the two apart. CPU time is meant to be read twice and
 * subtracted.
 */
#include "bench/process_stats.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <ctime>

namespace bench {
namespace {

#if defined(Q_OS_LINUX)
// One field of /proc/self/status ("VmRSS", "VmHWM") in MB; -1 where there is none.
double status_mb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The value is in kB: "VmHWM:   51200 kB" is cut to "51200 kB", then to 51200, and gives
        // 50.0 MB.
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
#endif

#if defined(Q_OS_WIN)
// The two halves form one 64-bit count of 100 ns units, so dividing a difference by 10000 gives
// milliseconds.
qint64 filetime_100ns(const FILETIME& t) { return qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime); }
#endif

}  // namespace

double current_rss_mb() {
#if defined(Q_OS_LINUX)
    return status_mb("VmRSS");
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return double(counters.WorkingSetSize) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

double peak_rss_mb() {
#if defined(Q_OS_LINUX)
    return status_mb("VmHWM");
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

qint64 process_age_ms() {
#if defined(Q_OS_LINUX)
    // By /proc, in 10 ms steps.
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    // The list starts at the third field of the stat line, so index 19 is field 22, the start time
    // in clock ticks since boot. With 100 ticks per second, 250000 ticks are 2500 s; an uptime of
    // 2501.25 s then gives 1250 ms.
    const double started_s = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now_s = uptime.readAll().split(' ').first().toDouble();
    return qint64((now_s - started_s) * 1000.0);
#elif defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimeAsFileTime(&now);
    return (filetime_100ns(now) - filetime_100ns(created)) / 10000;
#else
    return -1;
#endif
}

qint64 process_cpu_ms() {
#if defined(Q_OS_WIN)
    // std::clock() counts wall time there.
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    // Sums the time of all threads, so the figure can grow faster than wall time.
    return (filetime_100ns(kernel) + filetime_100ns(user)) / 10000;
#else
    return qint64(std::clock() * 1000.0 / CLOCKS_PER_SEC);
#endif
}

}  // namespace bench
