#pragma once

// Small helpers the benchmark programs share: wall time, peak memory, the load, number lists, child processes.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace quorla::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's peak resident memory so far.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The machine's load over the last one and five minutes, "1.52/1.31".
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + "/" + five;
}

// "10,25" → {10, 25}.
inline std::vector<int> numbers(const char* text) {
    std::vector<int> result;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) result.push_back(std::stoi(item));
    return result;
}

// Runs the work in a child process, so that its peak memory is its own; false when the child failed.
inline bool inChild(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace quorla::bench
