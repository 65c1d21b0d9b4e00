// Figures of the whole Pattern Match screen and of its analog search, for pools of generated assets
// (block resampling of the real Dow Jones 30 daily returns, tests/fixtures/market) with 10 and 25 years
// of weekday bars, look-backs 1Y and 10Y and a 3M forecast:
//   - the whole screen as the application runs it (the five closest matches, results sharing the pool):
//     wall time and peak memory of a process that holds only the pool and the screen;
//   - the five-closest bank's build time;
//   - the analog search of every target twice in one process, all targets at once (the batched search
//     on every core) and one target at a time over every core (the per-peer reference), with each
//     pass's time per target, their ratio, the ratio of processor time per target (little moved by
//     other processes on a loaded machine), instructions retired where the processor counts them, and
//     how many targets got identical results from both.
// Each case runs in child processes so that its peak memory is its own.
//
//   bench_pattern_match_screen [--assets 1000] [--years 10,25] [--lookbacks 12,120] [--sample N]
//                              [--variant plain|AVX2|AVX-512] [--only screen|search]
//   --sample N runs the per-peer reference on every N-th target only (its time per target stays comparable).
#include "../tests/Forecasting/ResampledUniverse.hpp"
#include "BenchSupport.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Forecasting/ShapeKernel.hpp"
#include "Screening/ScreeningEngine.hpp"

#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorla;
using namespace quorla::bench;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Processor seconds used by every thread of this process so far: unlike wall time, barely moved by
// other processes competing for the cores.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Instructions retired by this process and the threads it starts while counting; -1 where the
// processor or the kernel does not count them.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.inherit = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    double count(const std::function<void()>& work) {
        if (fd_ < 0) {
            work();
            return -1;
        }
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
        work();
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        long long value = 0;
        if (read(fd_, &value, sizeof value) != sizeof value) return -1;
        return static_cast<double>(value);
    }

private:
    int fd_ = -1;
};

std::vector<Asset> pool(const std::vector<std::vector<double>>& returns, std::size_t count, int years) {
    std::vector<Asset> assets;
    assets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) assets.push_back(test::resampledAsset(returns, i, years));
    return assets;
}

bool sameChoices(const PatternResult& a, const PatternResult& b) {
    const auto& x = a.agreementMatches();
    const auto& y = b.agreementMatches();
    if (x.size() != y.size() || a.eligibleWindows != b.eligibleWindows) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].assetID != y[i].assetID || x[i].start != y[i].start || x[i].end != y[i].end ||
            std::fabs(x[i].distance - y[i].distance) > 1e-9 * std::fabs(y[i].distance))
            return false;
    return a.projection() == b.projection();
}

// The whole screen as the application runs it, its results sharing the pool's assets, alone in its process.
void screenCase(const std::vector<std::vector<double>>& returns, std::size_t count, int years, Horizon lookback) {
    const auto assets = std::make_shared<const std::vector<Asset>>(pool(returns, count, years));
    const double poolMegabytes = residentMegabytes();
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    const auto results = ScreeningEngine::screenConcurrentlySharing(assets, lookback, Horizon::threeMonths,
                                                                    MatchScope::allAssets, true, false, true);
    const double seconds = secondsSince(start);
    const double cpu = cpuSeconds() - cpuStart;
    std::size_t estimates = 0;
    for (const auto& result : results) estimates += result.pattern().estimate.has_value();
    std::printf("screen  %5zu %5d %4s  wall %7.3f s  cpu %7.3f s  peak %7.0f MB (pool %5.0f MB)  estimates %5zu  load %s\n",
                count, years, label(lookback).c_str(), seconds, cpu, peakMegabytes(), poolMegabytes, estimates,
                loadAverage().c_str());
    std::fflush(stdout);
}

// The bank's build, then both searches of every target in one process.
void searchCase(const std::vector<std::vector<double>>& returns, std::size_t count, int years, Horizon lookback,
                std::size_t sample, ShapeKernel::Variant variant) {
    const auto assets = pool(returns, count, years);
    std::vector<const Asset*> targets;
    for (const auto& asset : assets) targets.push_back(&asset);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    InstructionCounter counter;

    auto start = Clock::now();
    double cpuStart = cpuSeconds();
    const ClosestPatternBank bank(assets, lookback, Horizon::threeMonths);
    const double buildSeconds = secondsSince(start);
    const double buildCpu = cpuSeconds() - cpuStart;
    std::size_t windows = 0;
    for (const auto& [horizon, library] : bank.banks())
        for (const auto& history : library.histories()) windows += history.candidates.size();

    std::vector<PatternResult> batched(count);
    double batchedSeconds = 0;
    cpuStart = cpuSeconds();
    const double batchedInstructions = counter.count([&] {
        start = Clock::now();
        const auto batch = bank.search(targets, MatchScope::allAssets, {}, variant);
        std::atomic<std::size_t> next{0};
        {
            std::vector<std::jthread> workers;
            for (unsigned w = 0; w < threads; ++w)
                workers.emplace_back([&] {
                    for (std::size_t t = next++; t < count; t = next++) batched[t] = bank.match(batch, t);
                });
        }
        batchedSeconds = secondsSince(start);
    });
    const double batchedCpu = cpuSeconds() - cpuStart;

    std::vector<std::size_t> sampled;
    for (std::size_t t = 0; t < count; t += sample) sampled.push_back(t);
    std::vector<PatternResult> single(sampled.size());
    double singleSeconds = 0;
    cpuStart = cpuSeconds();
    const double singleInstructions = counter.count([&] {
        start = Clock::now();
        std::atomic<std::size_t> next{0};
        {
            std::vector<std::jthread> workers;
            for (unsigned w = 0; w < threads; ++w)
                workers.emplace_back([&] {
                    for (std::size_t i = next++; i < sampled.size(); i = next++)
                        single[i] = bank.match(assets[sampled[i]], MatchScope::allAssets);
                });
        }
        singleSeconds = secondsSince(start);
    });
    const double singleCpu = cpuSeconds() - cpuStart;

    std::size_t identical = 0;
    for (std::size_t i = 0; i < sampled.size(); ++i) identical += sameChoices(batched[sampled[i]], single[i]);
    const double batchedPerTarget = batchedSeconds / static_cast<double>(count);
    const double singlePerTarget = singleSeconds / static_cast<double>(sampled.size());
    const double instructionRatio = batchedInstructions > 0 && singleInstructions > 0
                                        ? (singleInstructions / static_cast<double>(sampled.size())) /
                                              (batchedInstructions / static_cast<double>(count))
                                        : std::nan("");
    const double cpuRatio =
        (singleCpu / static_cast<double>(sampled.size())) / (batchedCpu / static_cast<double>(count));
    std::printf("search  %5zu %5d %4s  bars %5zu  windows %8zu  build %7.3f s (cpu %6.3f s)  batched %8.1f µs/target"
                " (%6.3f s, cpu %7.3f s, %s)  per-peer %8.1f µs/target (cpu %7.3f s for %zu)  ratio %5.1f  cpu ratio %5.1f"
                "  instructions ratio %5.1f  identical %zu/%zu  threads %u  peak %6.0f MB  load %s\n",
                count, years, label(lookback).c_str(), assets.front().bars.size(), windows, buildSeconds, buildCpu,
                batchedPerTarget * 1e6, batchedSeconds, batchedCpu, ShapeKernel::label(variant).c_str(),
                singlePerTarget * 1e6, singleCpu, sampled.size(), singlePerTarget / batchedPerTarget, cpuRatio,
                instructionRatio, identical, sampled.size(), threads, peakMegabytes(), loadAverage().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {1000}, yearSet = {10, 25};
    std::size_t sample = 1;
    std::vector<int> lookbacks = {12, 120};
    std::string only;
    auto variant = ShapeKernel::widest();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--assets")) counts = numbers(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--years")) yearSet = numbers(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sample")) sample = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--lookbacks")) lookbacks = numbers(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--variant"))
            for (const auto candidate : ShapeKernel::available())
                if (ShapeKernel::label(candidate) == argv[i + 1]) variant = candidate;
    }
    const auto returns =
        test::dowJonesLogReturns(std::string(ORVANEL_MARKET_DATA_DIR) + "/DowJones30-stocks_1990-2001_close_long.csv");
    std::printf("Pattern Match screen, five closest, forecast 3M, %u cores; load = 1/5-minute load average\n",
                std::thread::hardware_concurrency());
    for (const int years : yearSet)
        for (const int count : counts)
            for (const int months : lookbacks) {
                const auto lookback = static_cast<Horizon>(months);
                const auto n = static_cast<std::size_t>(count);
                if ((only != "search" && !inChild([&] { screenCase(returns, n, years, lookback); })) ||
                    (only != "screen" && !inChild([&] { searchCase(returns, n, years, lookback, sample, variant); }))) {
                    std::fprintf(stderr, "case %d assets, %d years, %s failed\n", count, years, label(lookback).c_str());
                    return 1;
                }
            }
    return 0;
}
