#pragma once
// Memory and time figures of this process for the bench lines: /proc on Linux,
// the process API on Windows, -1 where neither is there.
#include <QtGlobal>

namespace bench {

// Resident set size now and at its peak, in MB.
double current_rss_mb();
double peak_rss_mb();
// Milliseconds since this process was started, so a figure includes loading
// the executable and creating the application object.
qint64 process_age_ms();
// CPU time (user and system) this process has used, in milliseconds.
qint64 process_cpu_ms();

}  // namespace bench
