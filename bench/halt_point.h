#pragma once
// A fixed place for a crash test to kill the harness: with
// SALDARIUM_BENCH_HALT_JOURNAL_WRITES=N, the N-th write into one rollback
// journal (counted afresh for each journal) creates the file named by
// SALDARIUM_BENCH_HALT_MARKER and the writing thread stops there for good.
// The write transaction is then open for certain, however fast the work runs.
// Without the variables nothing changes.

namespace bench {

// Wraps SQLite's default file system once, before any connection is opened.
void install_halt_point();

}  // namespace bench
