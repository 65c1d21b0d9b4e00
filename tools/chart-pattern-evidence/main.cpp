// Replays the chart-pattern detector over real daily histories and writes the evidence resource
// chart-pattern-evidence.json.
//
//   chart-pattern-evidence (--database <history.sqlite> | --market <folder> --series <series.csv>)
//       --end <yyyy-mm-dd> [--start <yyyy-mm-dd>] [--minimum-quality <q>] [--generated-at <seconds since 2001>]
//       --output <file>
//
// The shipped QuorlaCore/resources/chart-pattern-evidence.json comes from the seed database the build makes:
//   chart-pattern-evidence --database <build>/resources/app/seed-history.sqlite --start 1977-12-30 \
//       --end 2020-04-17 --generated-at 818899200 --output QuorlaCore/resources/chart-pattern-evidence.json

#include "ChartPatterns/ChartPatternEvidence.hpp"
#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/TechnicalPatternReplay.hpp"
#include "EvidenceInput.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/AtomicFile.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quorla;

namespace {

struct Options {
    std::filesystem::path database;
    std::filesystem::path market;
    std::filesystem::path series;
    // The default start is early enough to take every bar, and --start narrows it.
    Date start = *Dates::parse("1900-01-01");
    // The end is required, and parse refuses to go on without it.
    std::optional<Date> end;
    double minimumQuality = 65;
    // This defaults to the moment of the run, so output written without --generated-at changes
    // from run to run.
    Date generatedAt = Date::now();
    std::filesystem::path output;
};

Date dayOption(const std::string& text) {
    const auto date = Dates::parse(text);
    if (!date) throw DataError::invalid("Not a yyyy-mm-dd day: " + text);
    return *date;
}

// Every option takes a value, so words are read in pairs, and a lone trailing word is refused.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) throw DataError::invalid("Missing value for " + flag);
        const std::string value = argv[++i];
        if (flag == "--database") options.database = value;
        else if (flag == "--market") options.market = value;
        else if (flag == "--series") options.series = value;
        else if (flag == "--start") options.start = dayOption(value);
        else if (flag == "--end") options.end = dayOption(value);
        else if (flag == "--minimum-quality") options.minimumQuality = std::stod(value);
        else if (flag == "--generated-at") options.generatedAt = Date{std::stod(value)};
        else if (flag == "--output") options.output = value;
        else throw DataError::invalid("Unknown option " + flag);
    }
    // This holds for a database without both market options, or for both market options without a
    // database. A database given with only --market still passes, and main then reads the
    // database.
    const bool oneSource = options.database.empty() != (options.market.empty() || options.series.empty());
    if (!oneSource || !options.end || options.output.empty())
        throw DataError::invalid("Usage: chart-pattern-evidence (--database <history.sqlite> | --market <folder> "
                                 "--series <csv>) --end <yyyy-mm-dd> --output <file> [--start <yyyy-mm-dd>] "
                                 "[--minimum-quality <q>] [--generated-at <seconds since 2001>]");
    return options;
}

// Every asset and timeframe replayed in parallel; outcomes are joined in asset and timeframe order so that the
// sums, and with them the written bytes, never depend on scheduling.
std::vector<TechnicalOutcome> replayAll(const std::vector<Asset>& assets, const Options& options) {
    // There is one job per asset and timeframe pair. Job j is asset j / T and timeframe j % T,
    // where T is the number of timeframes, so with T = 3, job 7 is asset 2, timeframe 1.
    const std::size_t jobs = assets.size() * kAllTechnicalTimeframes.size();
    std::vector<std::vector<TechnicalOutcome>> results(jobs);
    // Workers claim jobs through this shared counter, so each index is taken by exactly one
    // thread, and each results slot is written by one thread with no lock.
    std::atomic<std::size_t> next{0};
    {
        // The jthreads join when this block ends, so every result is in place before the
        // concatenation below.
        std::vector<std::jthread> workers;
        // hardware_concurrency may report 0, so at least one worker always runs.
        for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w)
            workers.emplace_back([&] {
                // Each next++ is an atomic fetch-and-add, and a claimed index of jobs or more ends
                // that worker.
                for (std::size_t job = next++; job < jobs; job = next++) {
                    const auto& asset = assets[job / kAllTechnicalTimeframes.size()];
                    const auto timeframe = kAllTechnicalTimeframes[job % kAllTechnicalTimeframes.size()];
                    results[job] = TechnicalPatternReplay::run(asset, timeframe, options.start, *options.end,
                                                               options.minimumQuality);
                }
            });
    }
    std::vector<TechnicalOutcome> outcomes;
    // Outcomes are concatenated in job order: by asset, then by timeframe within each asset.
    for (auto& result : results) outcomes.insert(outcomes.end(), result.begin(), result.end());
    return outcomes;
}

// assets must be non-empty, and its first asset must have bars, since the starting dates are read
// from it.
std::string limitations(const std::vector<Asset>& assets) {
    // std::map orders the categories by their enum values, so the count list comes out in a fixed
    // order.
    std::map<AssetClass, int> perCategory;
    Date first = assets.front().bars.front().date;
    Date last = first;
    for (const auto& asset : assets) {
        ++perCategory[asset.category];
        // An asset without bars still counts toward its category, but not toward the date range.
        if (asset.bars.empty()) continue;
        first = std::min(first, asset.bars.front().date, [](Date a, Date b) { return a < b; });
        last = std::max(last, asset.bars.back().date, [](Date a, Date b) { return a < b; });
    }
    std::string counts;
    for (const auto& [category, count] : perCategory)
        counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + std::string(rawValue(category));
    return "Walk-forward replay over " + std::to_string(assets.size()) + " real daily histories (" + counts +
           ") from " + Dates::string(first) + " to " + Dates::string(last) +
           ". Closing prices only; returns ignore costs, dividends and slippage. Overlapping instruments (an index "
           "and its members) are not independent samples, and no crypto or futures history is included. Past "
           "formation outcomes do not predict future ones.";
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        StablecoinPolicy::loadOrExit();
        // Whenever a database is given, it is the source.
        const auto assets = options.database.empty() ? readMarketSeries(options.series, options.market)
                                                     : readHistoryDatabase(options.database);
        // This check runs before the replay, and it also meets limitations' need for at least one
        // asset.
        if (assets.empty()) throw DataError::invalid("No histories to replay");
        const auto outcomes = replayAll(assets, options);

        // The record holds the scanner's version, the run's time, window, asset count and quality
        // threshold, the summary of every outcome, and the limitations text.
        ChartPatternEvidence evidence{std::string(ChartPatternScanner::version),
                                      options.generatedAt,
                                      options.start,
                                      *options.end,
                                      static_cast<std::int64_t>(assets.size()),
                                      options.minimumQuality,
                                      TechnicalPatternReplay::summarize(outcomes),
                                      limitations(assets)};
        // The file is replaced whole or not at all, with two-space indentation and a final
        // newline.
        writeFileAtomically(options.output, OrderedJson(evidence).dump(2) + '\n');
        std::cout << "Wrote " << evidence.metrics.size() << " metrics from " << outcomes.size() << " outcomes of "
                  << assets.size() << " histories to " << options.output.string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        // Every failure, parse errors included, ends as one message on standard error and exit
        // status 1.
        std::cerr << error.what() << "\n";
        return 1;
    }
}
