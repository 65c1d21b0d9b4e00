// Peak memory of a CSV import: the heap the parser holds at its highest, beyond the file's text that the
// caller already holds, for a 100 MB history (ASCII, and with accented notes, which take the Unicode
// path) and for one 50 MB line of commas. Counted by replacing the global allocator, so the figures do
// not depend on what else the machine is doing.
#include "Acquisition/CSVHistory.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(void* pointer) {
    if (!pointer) throw std::bad_alloc();
    const std::size_t now = live += malloc_usable_size(pointer);
    for (std::size_t high = peak; now > high && !peak.compare_exchange_weak(high, now);) {
    }
    return pointer;
}

void released(void* pointer) {
    if (!pointer) return;
    live -= malloc_usable_size(pointer);
    std::free(pointer);
}

} // namespace

void* operator new(std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new(std::size_t size, std::align_val_t align) {
    return counted(std::aligned_alloc(static_cast<std::size_t>(align),
                                      (size + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1)));
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* pointer) noexcept { released(pointer); }
void operator delete[](void* pointer) noexcept { released(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { released(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { released(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { released(pointer); }

namespace {

using namespace quorla;

constexpr std::size_t kHundredMegabytes = 100'000'000;

void appendNumber(std::string& text, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 9).ptr;
    text.append(digits, end);
}

// Daily Yahoo-style rows ending yesterday, each with a note that pads the file to `size` bytes. Only
// about 740,000 distinct days lie between year 0 and today, so a valid file this large has long rows.
std::string historyText(std::size_t size, std::string_view noteFill) {
    constexpr std::size_t kRows = 700'000;
    const std::string header = "Date,Open,High,Low,Close,Adj Close,Volume,Note\n";
    const std::size_t rowSize = (size - header.size()) / kRows;
    std::string text;
    text.reserve(size);
    text += header;
    const std::int64_t first = Dates::dayNumber(Date::now()) - static_cast<std::int64_t>(kRows);
    double close = 10.0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const std::size_t rowStart = text.size();
        close *= 1.0 + 0.01 * static_cast<double>(static_cast<int>(i * 7919 % 201) - 100) / 100.0;
        text += Dates::string(Dates::fromDayNumber(first + static_cast<std::int64_t>(i)));
        for (const double factor : {0.995, 1.01, 0.99, 1.0, 0.97}) {
            text += ',';
            appendNumber(text, close * factor);
        }
        text += ',' + std::to_string(1'000'000 + i) + ',';
        while (text.size() + noteFill.size() < rowStart + rowSize) text += noteFill;
        text += '\n';
    }
    return text;
}

void measure(benchmark::State& state, const std::string& text) {
    std::size_t extra = 0;
    std::size_t bars = 0;
    for (auto _ : state) {
        const std::size_t before = live;
        peak = before;
        try {
            const auto parsed = CSVHistory::parse(text);
            bars = parsed.bars.size();
            benchmark::DoNotOptimize(parsed);
        } catch (const DataError& error) {
            benchmark::DoNotOptimize(error);
        }
        extra = peak - before;
    }
    const double fileSize = static_cast<double>(text.size());
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["bars"] = static_cast<double>(bars);
    state.counters["parse_peak_MB"] = static_cast<double>(extra) / 1e6;
    // With the text itself, which the importer holds while parsing.
    state.counters["peak_x_file"] = (fileSize + static_cast<double>(extra)) / fileSize;
}

void csvHistory100MB(benchmark::State& state) { measure(state, historyText(kHundredMegabytes, "abcdefghij")); }
BENCHMARK(csvHistory100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void csvHistory100MBAccented(benchmark::State& state) { measure(state, historyText(kHundredMegabytes, "éèàüö")); }
BENCHMARK(csvHistory100MBAccented)->Unit(benchmark::kMillisecond)->Iterations(1);

void csvLineOfCommas50MB(benchmark::State& state) { measure(state, std::string(kHundredMegabytes / 2, ',')); }
BENCHMARK(csvLineOfCommas50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
