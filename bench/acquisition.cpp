// Figures of the acquisition code: decoding a century of Yahoo daily rows, parsing a century of
// daily CSV rows, and building the demo workspace.
#include "Acquisition/CSVHistory.hpp"
#include "Acquisition/DemoData.hpp"
#include "Acquisition/YahooFinance.hpp"
#include "Store/Dates.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quorla;

// Daily returns of the real S&P 500 series, replayed to make series of any length.
std::vector<double> realReturns() {
    std::ifstream file(std::string(ORVANEL_MARKET_DATA_DIR) + "/SP500-index_2000-2020_ohlcv.csv");
    std::string line;
    // Drops the header row.
    std::getline(file, line);
    std::vector<double> closes;
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string field;
        // The loop only advances through the fields; afterwards field holds the fifth column,
        // taken as the close.
        for (int column = 0; column < 5 && std::getline(fields, field, ','); ++column) {
        }
        closes.push_back(std::stod(field));
    }
    std::vector<double> returns;
    // Returns are ratios of consecutive closes, not log returns: closes 100 then 101 give 1.01.
    for (std::size_t i = 1; i < closes.size(); ++i) returns.push_back(closes[i] / closes[i - 1]);
    return returns;
}

std::vector<double> prices(std::size_t count) {
    // Static, so the file is read once however many series are made.
    static const auto returns = realReturns();
    std::vector<double> result{10.0};
    while (result.size() < count) result.push_back(result.back() * returns[result.size() % returns.size()]);
    return result;
}

// A reply of `rows` New York weekdays opening at 14:30 UTC, ending before `now`.
std::string yahooReply(std::size_t rows, Date now) {
    const auto close = prices(rows);
    std::vector<std::int64_t> days;
    // Walks back from the day before now's day number, keeping weekdays until enough are
    // collected.
    for (std::int64_t day = Dates::dayNumber(now) - 1; days.size() < rows; --day)
        if (const auto weekday = ((day % 7) + 11) % 7; weekday != 0 && weekday != 6) days.push_back(day);
    // Puts the days in ascending order, oldest first.
    std::reverse(days.begin(), days.end());
    Json timestamps = Json::array(), open = Json::array(), high = Json::array(), low = Json::array(),
         closes = Json::array(), adjusted = Json::array(), volume = Json::array();
    for (std::size_t i = 0; i < rows; ++i) {
        // 52,200 seconds is 14.5 hours, the 14:30 UTC opening.
        timestamps.push_back(days[i] * 86400 + 52200);
        // Every field derives from the close by fixed factors, so low ≤ open ≤ close ≤ high holds
        // on every row.
        open.push_back(close[i] * 0.995);
        high.push_back(close[i] * 1.01);
        low.push_back(close[i] * 0.99);
        closes.push_back(close[i]);
        adjusted.push_back(close[i] * 0.97);
        volume.push_back(1'000'000 + static_cast<std::int64_t>(i));
    }
    const Json meta = {{"currency", "USD"}, {"symbol", "IBM"}, {"instrumentType", "EQUITY"},
                       {"exchangeTimezoneName", "America/New_York"}, {"dataGranularity", "1d"}};
    const Json quote = {{"open", open}, {"high", high}, {"low", low}, {"close", closes}, {"volume", volume}};
    // Single-element arrays of quote and adjclose objects, with a null error, give the nesting of
    // a chart reply.
    const Json result = {{"meta", meta}, {"timestamp", timestamps},
                         {"indicators", {{"quote", {quote}}, {"adjclose", {{{"adjclose", adjusted}}}}}}};
    return Json{{"chart", {{"result", {result}}, {"error", nullptr}}}}.dump();
}

void yahooDecode(benchmark::State& state) {
    const Date now = Date::now();
    // 26,000 weekday rows are about a century at roughly 260 weekdays a year.
    const std::string body = yahooReply(26'000, now);
    const MarketSymbol symbol("IBM", "IBM", AssetClass::stocks);
    std::size_t bars = 0;
    for (auto _ : state) {
        const auto asset = YahooFinance::decode(body, symbol, now);
        bars = asset.bars.size();
        benchmark::DoNotOptimize(asset);
    }
    // Reports the bars the last decode kept, which is not necessarily the rows sent.
    state.counters["rows"] = static_cast<double>(bars);
    state.counters["reply_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(yahooDecode)->Unit(benchmark::kMillisecond);

// A Yahoo-style CSV download of 36,500 calendar days ending yesterday.
std::string csvText(std::size_t rows) {
    const auto close = prices(rows);
    // Starting rows days before today makes the last row, first + rows − 1, fall on yesterday.
    const std::int64_t first = Dates::dayNumber(Date::now()) - static_cast<std::int64_t>(rows);
    std::string text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    char line[160];
    for (std::size_t i = 0; i < rows; ++i) {
        const auto day = Dates::string(Dates::fromDayNumber(first + static_cast<std::int64_t>(i)));
        // Lines longer than the 160-byte buffer are cut short by snprintf.
        std::snprintf(line, sizeof line, "%s,%.6f,%.6f,%.6f,%.6f,%.6f,%zu\n", day.c_str(), close[i] * 0.995,
                      close[i] * 1.01, close[i] * 0.99, close[i], close[i] * 0.97, 1'000'000 + i);
        text += line;
    }
    return text;
}

void csvParse(benchmark::State& state) {
    // 36,500 calendar days, weekends included, span about a century.
    const std::string text = csvText(36'500);
    std::size_t bars = 0;
    for (auto _ : state) {
        const auto parsed = CSVHistory::parse(text);
        bars = parsed.bars.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["rows"] = static_cast<double>(bars);
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(csvParse)->Unit(benchmark::kMillisecond);

void demoMake(benchmark::State& state) {
    std::size_t bars = 0;
    for (auto _ : state) {
        const auto assets = DemoData::make();
        // Reset each pass so the counter reflects one make, not a running total.
        bars = 0;
        for (const auto& asset : assets) bars += asset.bars.size();
        benchmark::DoNotOptimize(assets);
    }
    state.counters["bars"] = static_cast<double>(bars);
}
BENCHMARK(demoMake)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
