#pragma once
// Work over [0, count) in a few slices at once, each on a thread of its own
// where one is to be had. fn must not throw: a slice keeps its own failure.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace slices {

// Slices for `count` items of at least `per_slice` each: at least one, at most
// `most` (0: the machine's cores, up to eight).
inline size_t slice_count(size_t count, size_t per_slice, size_t most = 0) {
    const size_t limit = most > 0 ? most : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return std::clamp<size_t>(count / std::max<size_t>(1, per_slice), 1, limit);
}

// Calls fn(slice, from, to) for each of `slices` slices [from, to) of [0, count);
// returns when all are done.
template <typename Fn>
void for_slices(size_t count, size_t slices, Fn&& fn) {
    slices = std::max<size_t>(1, slices);
    auto run = [&](size_t slice) { fn(slice, count * slice / slices, count * (slice + 1) / slices); };
    std::vector<std::jthread> workers;
    for (size_t slice = 1; slice < slices; ++slice) {
        try {
            workers.emplace_back(run, slice);
        } catch (const std::system_error&) {
            run(slice);  // no thread to be had: done here
        }
    }
    run(0);
}

// for_slices for an fn that may throw: every slice runs to its end or its
// failure; then the failure of the first failing slice is raised.
template <typename Fn>
void for_slices_rethrowing(size_t count, size_t slices, Fn&& fn) {
    std::vector<std::exception_ptr> failures(std::max<size_t>(1, slices));
    for_slices(count, slices, [&](size_t slice, size_t from, size_t to) {
        try {
            fn(slice, from, to);
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace slices
