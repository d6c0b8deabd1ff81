#pragma once
// The window's event loop, run from a bench command.
#include <QtGlobal>

#include <functional>

namespace bench {

// Until nothing is pending: posted events, deferred deletes and zero timers
// (at most 50 rounds), so that a timed action ends when the window is idle.
void settle();

// Milliseconds from `action` (the user's input) until the event loop is idle again.
qint64 timed_until_idle(const std::function<void()>& action);

}  // namespace bench
