#pragma once
// Work over the rows of a large table in a few pieces at once: rows are
// separate allocations, so a pass over them waits mostly for memory.
#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace import_service {

inline constexpr int ROWS_PER_CHUNK = 8192;

// The number of pieces for `rows` rows.
inline int row_chunk_count(int rows) { return std::clamp(rows / ROWS_PER_CHUNK, 1, 4); }

// Calls fn(chunk, from, to) for each piece [from, to) of [0, rows), on threads
// where available; returns when all are done.
template <typename Fn>
void for_row_chunks(int rows, Fn&& fn) {
    const int chunks = row_chunk_count(rows);
    auto run = [&](int c) { fn(c, int(qint64(rows) * c / chunks), int(qint64(rows) * (c + 1) / chunks)); };
    std::vector<std::jthread> workers;
    for (int c = 1; c < chunks; ++c) {
        try {
            workers.emplace_back(run, c);
        } catch (const std::system_error&) {
            run(c);  // no thread to be had: done here
        }
    }
    run(0);
}

}  // namespace import_service
