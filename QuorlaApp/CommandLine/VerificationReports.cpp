/*
 * Runs the command-line verification modes: each drives the app model or the history store to a
 * settled state and writes a JSON report to outputs that are checked to lie apart from the inputs.
 * sharedSync and cacheStartup build a ModeApplication and an AppModel from the process environment
 * inside an isolated data directory, poll the model in slices until it is idle, then count what it
 * loaded. patternCoverage needs no model and builds one ClosestPatternBank for each look-back and
 * forecast pair instead. Each mode throws DataError on a missing argument, a timeout or a failed
 * check. Only sharedSync writes its report before its last check, so a sync that settles without
 * completing still leaves a report behind.
 */
#include "CommandLine/VerificationReports.hpp"

#include "CommandLine/ModeApplication.hpp"
#include "Models/AppModel.hpp"
#include "Models/DataLocations.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Forecasting/StrictPatternPolicy.hpp"
#include "Store/DataError.hpp"
#include "Store/DataFreshness.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/Json.hpp"


#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

namespace orvanel::VerificationReports {
namespace {

using namespace std::chrono_literals;
using quorla::DataError;
using quorla::Json;

// The polling step handed to waitUntil, together with each mode's own time limit.
constexpr auto kSlice = 50ms;

// Keys sorted (nlohmann's object is an ordered map of its keys), indented, one member per line.
std::string reportText(const Json& report) { return report.dump(2); }

// Why a start-up does not pass, as a sentence; nothing when it does.
std::optional<std::string> startupFailure(const AppModel& model) {
    // The checks run in order and the first that applies is reported: a stored error outranks a
    // model that is still busy, and a busy model outranks demo mode or a daily importer that is
    // still enabled or registered.
    if (model.error()) return *model.error();
    if (model.busy()) return "The start-up had not finished.";
    if (model.demoMode()) return "No saved history was loaded.";
    if (model.dailyEnabled()) return "The local daily importer is still enabled.";
    if (model.dailyRegistered()) return "The local daily importer is still registered.";
    return std::nullopt;
}

} // namespace

// The client is moved into the model's sync. The wait ends only when a completion has been
// recorded, syncing has stopped and the model is idle. limit is both the bound on the wait and the
// whole seconds in the timeout message, which are truncated, so 90500 ms reads as "90 s".
void sharedSync(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output,
                std::shared_ptr<quorla::ZervClient> client, std::chrono::milliseconds limit) {
    // This check runs first, before the data locations are read or any model is built from the
    // process environment.
    OrvanelEntry::requireIsolatedDataDirectory(
        arguments, "--verify-shared-sync", "Sync verification requires an isolated /tmp data directory.");
    const auto locations = DataLocations::fromEnvironment();
    // Passing the locations makes the report path be checked against the data locations as well as
    // against the command-line inputs.
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs(arguments, {*output}, &locations);
    // The application is created before the model and stays in scope until return, so it exists
    // for the whole wait.
    ModeApplication application(ModeApplication::Kind::events);
    AppModel model(AppModelEnvironment::fromProcess());
    model.syncSharedData(std::move(client));
    const bool settled = OrvanelEntry::waitUntil(
        [&] { return model.lastSharedSyncCompleted().has_value() && !model.sharedSyncing() && !model.busy(); }, kSlice,
        limit);
    if (!settled)
        throw DataError::invalid("Shared sync verification timed out after " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s.");

    // A single date serves every asset's freshness check, so the stale count cannot shift while
    // the loop runs.
    const auto now = quorla::Date::now();
    // This stays "missing" when no asset has that id or the asset has no bars; otherwise it
    // becomes the last bar's day as Dates::string formats it.
    std::string lastDay = "missing";
    std::int64_t stale = 0;
    for (const auto& asset : model.assets()) {
        if (asset.id() == "Stocks:PWR" && !asset.bars.empty()) lastDay = quorla::Dates::string(asset.bars.back().date);
        if (quorla::DataFreshness::needsUpdate(asset, now)) ++stale;
    }
    Json report = Json::object();
    report["assets"] = static_cast<std::int64_t>(model.assets().size());
    report["status"] = model.dailyStatus();
    report["PWR_last_day"] = lastDay;
    report["stale_count"] = stale;
    report["provider_notes"] = Json(model.sharedDataNotes());
    outputs.write(*output, reportText(report));
    // The wait above guarantees a value here. false means the sync finished without success, and
    // because the report was written just before, it is on disk when this throws.
    if (!*model.lastSharedSyncCompleted())
        throw DataError::invalid("Shared sync did not complete: " + model.dailyStatus());
    std::cout << "Verified shared sync in isolated cache. " << model.dailyStatus() << std::endl;
}

// For each forecast horizon, and within it each look-back, one bank is built over all stored
// assets and a complete five-path chart is demanded from every asset. The report gets one entry
// per pair in that forecast-major order, each with its per-asset rows.
void patternCoverage(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    const auto database = OrvanelEntry::value(arguments, "--database");
    // Both the report path and the database are required before anything is opened.
    if (!output || !database) throw DataError::invalid("Specify coverage.json and --database history.sqlite");
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs(arguments, {*output});
    const auto assets = quorla::HistoryStore(*database, true).allAssets();

    Json pairs = Json::array();
    for (const auto forecast : quorla::kForecastHorizons) {
        for (const auto lookback : quorla::kAllHorizons) {
            // The timing covers building the bank and matching every asset, and is printed in
            // whole seconds, truncated.
            const auto started = std::chrono::steady_clock::now();
            // The bank is rebuilt for every pair because it is constructed for one look-back and
            // one forecast.
            const quorla::ClosestPatternBank bank(assets, lookback, forecast);
            Json rows = Json::array();
            for (const auto& asset : assets) {
                // Analogs are drawn from all loaded assets, not only from the query's category.
                const auto result = bank.match(asset, quorla::MatchScope::allAssets);
                // Each row records what the match produced; effective_lookback is 0 when the
                // result carries no look-back months.
                rows.push_back({{"asset", asset.id()},
                                {"matches", static_cast<std::int64_t>(result.matches.size())},
                                {"chart", !result.observedPath.empty()},
                                {"forecast", result.estimate.has_value()},
                                {"effective_lookback", result.lookbackMonths.value_or(0)}});
                // A five-path chart: five analogs, each with its path in the estimate, all before the query.
                bool complete = result.matches.size() == 5 && result.estimate &&
                                result.estimate->peerPaths.size() == 5 && !result.observedPath.empty() &&
                                result.agreement.isComplete() && result.queryStart.has_value();
                // Every analog's future window must end strictly before the query starts, so no
                // analog reaches into the period it helps forecast.
                for (const auto& match : result.matches)
                    complete = complete && result.queryStart && match.futureEnd < *result.queryStart;
                // Every point of the averaged path must be finite and above zero; an empty mean
                // path adds no condition in this loop.
                for (const double value : result.meanPath()) complete = complete && std::isfinite(value) && value > 0;
                // The first incomplete asset stops the whole run. Each asset pushes exactly one
                // row before this check, so the count printed below always equals the asset count.
                if (!complete)
                    throw DataError::invalid("Missing five-path chart: " + asset.id() + ", " + quorla::label(lookback) +
                                             " \u2192 " + quorla::label(forecast));
            }
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
            std::cout << quorla::label(lookback) << " \u2192 " << quorla::label(forecast) << ": " << rows.size() << "/"
                      << assets.size() << " five-path charts \u00b7 " << seconds << "s" << std::endl;
            // lookback and forecast are stored as raw values, while the console line above shows
            // their labels.
            pairs.push_back({{"lookback", quorla::rawValue(lookback)},
                             {"forecast", quorla::rawValue(forecast)},
                             {"assets", static_cast<std::int64_t>(rows.size())},
                             {"rows", std::move(rows)}});
        }
    }
    // The report is written once, after every pair has passed; a failure anywhere writes nothing.
    outputs.write(*output, reportText(pairs));
}

// Lets the app start from cached history in an isolated data directory and waits up to 600 s for
// start-up to settle. It rejects the start-up through startupFailure, tallies the pattern outcomes
// of the screen results, then writes the report and the model's CSV together.
void cacheStartup(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    OrvanelEntry::requireIsolatedDataDirectory(
        arguments, "--verify-cache-startup", "Startup verification requires an isolated /tmp data directory.");
    const auto locations = DataLocations::fromEnvironment();
    // Both the report and its CSV, named by appending ".csv" to the report path, are checked
    // against the inputs and the data locations.
    const auto outputs =
        OrvanelEntry::requireOutputsApartFromInputs(arguments, {*output, *output + ".csv"}, &locations);
    OrvanelEntry::requireFileBesideOutput(*output);
    ModeApplication application(ModeApplication::Kind::events);
    AppModel model(AppModelEnvironment::fromProcess());
    // Start-up ends with a daily status, also when it failed.
    OrvanelEntry::waitUntil([&] { return !model.busy() && model.dailyStatus() != "Preparing daily refresh\u2026"; },
                            kSlice, 600s);
    // A start-up that is still busy when the wait gives up fails here through startupFailure's
    // busy check.
    if (const auto failure = startupFailure(model))
        throw DataError::invalid("Cache startup or scheduler pause verification failed. " + *failure);

    // Counts assets per source; std::map keeps the source names sorted in the report.
    std::map<std::string, std::int64_t> sources;
    for (const auto& asset : model.assets()) ++sources[asset.source];
    // The bools below are added as 0 or 1. weighted counts results that have an estimate.
    // closestFive counts those built from exactly five closest matches that also have an estimate.
    // observed counts those that have an observed path.
    std::int64_t weighted = 0, closestFive = 0, observed = 0, shortened = 0, strictForecasts = 0, abstentions = 0;
    for (const auto& result : model.results()) {
        const auto& pattern = result.pattern();
        const bool estimate = pattern.estimate.has_value();
        weighted += estimate;
        closestFive += pattern.usesClosestMatches && pattern.matches.size() == 5 && estimate;
        observed += !pattern.observedPath.empty();
        // A result with no lookbackMonths is not counted as shortened. Otherwise its months are
        // compared with the raw value of the model's current look-back.
        shortened += pattern.lookbackMonths && *pattern.lookbackMonths != quorla::rawValue(model.lookback());
        // Only results that carry a strict policy are split, and each falls into exactly one
        // bucket depending on whether it still produced an estimate.
        if (pattern.strictPolicy) (estimate ? strictForecasts : abstentions) += 1;
    }
    Json report = Json::object();
    report["assets"] = static_cast<std::int64_t>(model.assets().size());
    report["observations"] = model.observationCount();
    report["sources"] = Json(sources);
    report["valid_weighted_forecasts"] = weighted;
    report["closest_five_forecasts"] = closestFive;
    report["observed_charts"] = observed;
    report["shortened_lookbacks"] = shortened;
    // This reports whether a strict policy is configured at this moment, separately from the
    // per-result counts.
    report["strict_enabled"] = quorla::StrictPatternPolicy::current().has_value();
    report["strict_forecasts"] = strictForecasts;
    report["strict_abstentions"] = abstentions;
    report["daily_local_enabled"] = model.dailyEnabled();
    report["status"] = model.dailyStatus();
    const auto text = reportText(report);
    // Replaced as a pair, as the screen preview's: a report never stands beside the CSV of another run.
    const auto csv = model.csvContents();
    outputs.writeTogether({{*output, text}, {*output + ".csv", csv}});
    // The report also goes to standard output; the CSV does not.
    std::cout << text << std::endl;
}

} // namespace orvanel::VerificationReports
