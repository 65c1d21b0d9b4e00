#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorla {

// Runs body(0) … body(count − 1) on `threads` threads (0: every core), the calling thread among them,
// each taking the next position as it becomes free. A body that returns false stops the others from
// taking further positions. Returns once every started body has finished.
template <class Body>
void parallelFor(std::size_t count, unsigned threads, const Body& body) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&] {
        for (std::size_t i = next++; i < count && !stopped; i = next++)
            if (!body(i)) stopped = true;
    };
    const unsigned wanted = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    const auto helpers = static_cast<unsigned>(std::min<std::size_t>(wanted, count)) - (count > 0 ? 1 : 0);
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
}

} // namespace quorla
