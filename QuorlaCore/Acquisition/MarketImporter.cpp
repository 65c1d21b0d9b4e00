/*
 * Runs the Yahoo download queue. sync walks the deduplicated symbols, reuses fresh stored Yahoo
 * histories unless forced, and otherwise calls fetch. fetch books each request with
 * reserveRequest, waits out the returned delay in short sleeps, sends it, and after a retryable
 * refusal books a cooldown with deferRequests and tries again, four attempts at most. cooldown_
 * carries the latest refusal into the next wait message, even for another instrument.
 */
#include "Acquisition/MarketImporter.hpp"

#include "Acquisition/HttpRetry.hpp"
#include "Store/DataError.hpp"
#include "Store/ImportLease.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace quorla {
namespace {

constexpr double kFreshFor = 86'400;
constexpr double kLongestServerWait = 86'400;
constexpr double kLongestSleepStep = 30;
constexpr int kAttempts = 4;

// Whole seconds, rounded up, as plain decimal text; bounded so any wait prints.
std::string wholeSecondsUp(double seconds) {
    const double bounded = std::isfinite(seconds) ? std::clamp(std::ceil(seconds), -9.0e15, 9.0e15) : 9.0e15;
    return std::to_string(static_cast<std::int64_t>(bounded));
}

// Keeps the first symbol for each id, in order; a later one with the same category and display
// symbol is dropped even if its provider symbol differs.
std::vector<MarketSymbol> withoutRepeatedIds(const std::vector<MarketSymbol>& symbols) {
    std::unordered_set<std::string> seen;
    std::vector<MarketSymbol> unique;
    for (const auto& symbol : symbols)
        if (seen.insert(symbol.id()).second) unique.push_back(symbol);
    return unique;
}

} // namespace

// NaN is replaced before std::max, which would pass a NaN first argument straight through; 4
// becomes 10 and 25 stays 25.
MarketImporter::MarketImporter(HistoryStore& store, HttpClient& client, double minimumGap, ImportClock& clock,
                               std::string yahooBaseURL)
    : store_(store), client_(client), minimumGap_(std::max(std::isnan(minimumGap) ? 10.0 : minimumGap, 10.0)),
      clock_(clock), yahooBaseURL_(std::move(yahooBaseURL)) {}

// Example: a history fetched at 09:00 with since 08:00 is fresh at any age; without since, 23 h
// old is fresh and exactly 24 h is not.
bool MarketImporter::isFresh(Date fetchedAt, std::optional<Date> since, Date now) {
    if (fetchedAt > now) return false;
    if (since) return fetchedAt >= *since;
    return now.secondsSince(fetchedAt) < kFreshFor;
}

std::optional<double> MarketImporter::retryDelay(int status, int attempt, const std::optional<std::string>& retryAfter,
                                                 Date now) {
    // Example: a 429 on attempt 0 with a Retry-After two days ahead gives min(172800, 86400) =
    // 86400; with Retry-After 5 the 60 s backoff wins.
    if (!HttpRetry::isRetryable(status)) return std::nullopt;
    // A server may ask for any wait; more than a day is not believed, and nothing unbounded is booked.
    return std::max(std::min(HttpRetry::serverWait(retryAfter, now), kLongestServerWait),
                    HttpRetry::backoff(status, attempt));
}

void MarketImporter::wait(double seconds, CancellationToken token) {
    // Example: 75 s sleeps 30, 30 and 15; zero, negative or NaN sleeps not at all.
    for (double remaining = seconds; remaining > 0;) {
        const double step = std::min(remaining, kLongestSleepStep);
        clock_.sleep(step, token);
        remaining -= step;
    }
}

Asset MarketImporter::fetch(const MarketSymbol& symbol, const Report& report, CancellationToken token) {
    const auto deferred = [&](std::string reason) {
        cooldown_.emplace(symbol.symbol, std::move(reason));
        return cooldown_->second;
    };
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (token.stop_requested()) throw CancellationError();
        const double delay = store_.reserveRequest(minimumGap_, clock_.now());
        // Another instrument's refusal is named with it.
        const auto booked = std::exchange(cooldown_, std::nullopt);
        // Example: a pending ("AAPL", "Yahoo HTTP 429; …") while fetching MSFT reads "AAPL: Yahoo
        // HTTP 429; …"; for AAPL itself the prefix is dropped.
        if (delay > 0) {
            const std::string reason =
                !booked ? std::string()
                        : (booked->first == symbol.symbol ? std::string() : booked->first + ": ") + booked->second;
            report("Waiting " + wholeSecondsUp(delay) + "s before the next request", reason);
            wait(delay, token);
        }
        report("Downloading " + symbol.yahoo + " · attempt " + std::to_string(attempt + 1), {});

        HttpResponse response;
        try {
            response = client_.send(YahooFinance::request(symbol, clock_.now(), yahooBaseURL_), token);
        } catch (const HttpError&) {
            // A transport error after a stop request counts as cancellation, not as a network
            // failure.
            if (token.stop_requested()) throw CancellationError();
            if (attempt == kAttempts - 1) throw;
            // Transport failures ignore Retry-After: 15, 30, then 60 s before attempts 2 to 4, and
            // the fourth failure rethrows.
            const int backoff = 15 << attempt;
            store_.deferRequests(backoff, clock_.now());
            report(deferred("Network error; retrying in " + std::to_string(backoff) + "s"), {});
            continue;
        }

        const auto status = static_cast<int>(response.status);
        // Only 200 succeeds; any other status goes through retryDelay, so a 204 or 404 throws at
        // once and the stored history is never replaced.
        if (status == 200) return YahooFinance::decode(response.body, symbol, clock_.now());
        const auto cooldown = retryDelay(status, attempt, response.header("Retry-After"), clock_.now());
        if (!cooldown)
            throw DataError::invalid("Yahoo HTTP " + std::to_string(status) +
                                     ". History retained; this response will not be retried automatically.");
        // Booked before the attempt limit is checked, so the last refusal still holds back later requests.
        store_.deferRequests(*cooldown, clock_.now());
        // On the last refusal the throw still leaves cooldown_ set, so the next instrument's wait
        // names this one.
        if (attempt == kAttempts - 1)
            throw DataError::invalid(deferred("Yahoo HTTP " + std::to_string(status) +
                                              "; retry limit reached. History kept; provider cooldown persists."));
        report(deferred("Yahoo HTTP " + std::to_string(status) + "; cooling down for " + wholeSecondsUp(*cooldown) + "s"),
               {});
    }
    throw DataError::invalid("Yahoo download ended without a reply."); // not reached: the last attempt throws
}

SyncSummary MarketImporter::sync(const std::vector<MarketSymbol>& symbols, bool force, std::optional<Date> freshSince,
                                 bool acquireLease, const Progress& progress, CancellationToken token) {
    std::lock_guard running(running_);
    std::optional<ImportLease> lease;
    // The lease is held for the whole queue and released on any exit, throws included.
    if (acquireLease) lease.emplace(store_.url());

    const auto unique = withoutRepeatedIds(symbols);
    const int total = static_cast<int>(unique.size());
    SyncSummary summary;
    for (int index = 0; index < total; ++index) {
        const MarketSymbol& symbol = unique[static_cast<std::size_t>(index)];
        if (token.stop_requested()) throw CancellationError();
        const std::string id = symbol.id();

        if (!force) {
            auto stored = store_.asset(id);
            if (stored && stored->source == YahooFinance::kSource && stored->providerSymbol == symbol.yahoo &&
                stored->fetchedAt && isFresh(*stored->fetchedAt, freshSince, clock_.now())) {
                ++summary.cached;
                progress(SyncEvent{index + 1, total, symbol.symbol, "Using cached history", std::move(stored), {}, true});
                continue;
            }
        }

        try {
            store_.log(id, "running", "Fetching full daily history");
            const auto report = [&](const std::string& message, const std::string& waitReason) {
                // In-progress events carry index, not index + 1, because the item is not done yet.
                progress(SyncEvent{index, total, symbol.symbol, message, std::nullopt, waitReason});
            };
            Asset asset = fetch(symbol, report, token);
            store_.replace(asset, true);
            const std::string count = std::to_string(asset.bars.size());
            store_.log(id, "complete", count + " observations");
            ++summary.downloaded;
            progress(SyncEvent{index + 1, total, symbol.symbol, "Saved " + count + " daily prices", std::move(asset)});
        } catch (const CancellationError&) {
            try {
                store_.log(id, "paused", "Stopped; cached history preserved");
            } catch (const std::exception&) {
            }
            throw;
        } catch (const std::exception& error) {
            const std::string text = symbol.symbol + ": " + error.what();
            summary.errors.push_back(text);
            try {
                store_.log(id, "failed", text);
            } catch (const std::exception&) {
            }
            progress(SyncEvent{index + 1, total, symbol.symbol, text, std::nullopt});
        }
    }
    return summary;
}

} // namespace quorla
