#pragma once
// The window's event loop, run from a bench command.

namespace bench {

// Until nothing is pending: posted events, deferred deletes and zero timers
// (at most 50 rounds), so that a timed action ends when the window is idle.
void settle();

}  // namespace bench
