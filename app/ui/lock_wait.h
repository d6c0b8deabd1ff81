#pragma once
// Keeps the window alive while an operation waits for a database lock held by
// another running instance: it repaints and runs its timers, but takes no
// clicks or keys, and shows the wait cursor until the wait is over.
namespace lock_wait {

void install();

}  // namespace lock_wait
