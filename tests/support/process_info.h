#pragma once
// Facts about the test process that need the operating system's own calls,
// behind one guarded header: whether it runs as root (whom permission bits do
// not bind) and its peak memory.
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace test_support {

inline bool running_as_root() {
#if defined(Q_OS_UNIX)
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// Peak resident memory of this process so far, in MiB; -1 where unknown.
inline qint64 peak_rss_mib() {
#if defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return qint64(counters.PeakWorkingSetSize / (1024 * 1024));
#elif defined(Q_OS_MACOS)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return qint64(usage.ru_maxrss) / (1024 * 1024);  // bytes there
#elif defined(Q_OS_UNIX)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return qint64(usage.ru_maxrss) / 1024;  // KiB on Linux
#else
    return -1;
#endif
}

}  // namespace test_support
