#pragma once
// Work over the rows of a large table in a few pieces at once: rows are
// separate allocations, so a pass over them waits mostly for memory.
#include "app/slices.h"

#include <algorithm>

namespace import_service {

inline constexpr int ROWS_PER_CHUNK = 8192;

// The number of pieces for `rows` rows.
inline int row_chunk_count(int rows) { return std::clamp(rows / ROWS_PER_CHUNK, 1, 4); }

// Calls fn(chunk, from, to) for each piece [from, to) of [0, rows), on threads
// where available; returns when all are done.
template <typename Fn>
void for_row_chunks(int rows, Fn&& fn) {
    slices::for_slices(size_t(std::max(rows, 0)), size_t(row_chunk_count(rows)),
                       [&](size_t chunk, size_t from, size_t to) { fn(int(chunk), int(from), int(to)); });
}

}  // namespace import_service
