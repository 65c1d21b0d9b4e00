#pragma once

#include "Acquisition/ImportClock.hpp"
#include "Acquisition/MarketSymbol.hpp"
#include "Acquisition/SyncEvent.hpp"
#include "Acquisition/SyncSummary.hpp"
#include "Acquisition/YahooFinance.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/HttpClient.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorla {

// The download queue of Yahoo daily histories: one instrument and one request at a time, current
// histories kept, every request booked in the database's pacing row so that all processes sharing
// the database start requests at least 10 s apart, backoff after rate limits, server errors and
// transport failures, a status row per asset in the ingestion log, and progress as events.
// One importer serves one run; its operations run one at a time.
class MarketImporter {
public:
    using Progress = std::function<void(const SyncEvent&)>;

    // `minimumGap` below 10 s (or NaN) counts as 10 s. `yahooBaseURL` is the chart endpoint's scheme
    // and host; tests point it at a local server.
    MarketImporter(HistoryStore& store, HttpClient& client, double minimumGap,
                   ImportClock& clock = ImportClock::system(), std::string yahooBaseURL = std::string(YahooFinance::kBaseURL));

    double minimumGap() const { return minimumGap_; }

    // Brings each instrument's complete history into the store, unless `force` is false and the stored
    // Yahoo history is still current. Progress is called for every event, in order, before going on.
    // Throws only the import lock's errors (with acquireLease), a failed read of a stored history, or
    // CancellationError; every other failure is recorded in the summary and the queue goes on.
    SyncSummary sync(const std::vector<MarketSymbol>& symbols, bool force, std::optional<Date> freshSince,
                     bool acquireLease, const Progress& progress, CancellationToken token = {});

    // Whether a history fetched at `fetchedAt` is current: at or after `since` when given, else younger than 24 h;
    // never when it claims to come from the future.
    static bool isFresh(Date fetchedAt, std::optional<Date> since, Date now);

    // The cooldown after a refused request, in seconds; nothing for statuses that are not retried (all but
    // 429 and 5xx). A server's Retry-After counts up to 86,400 s.
    static std::optional<double> retryDelay(int status, int attempt, const std::optional<std::string>& retryAfter,
                                            Date now);

private:
    using Report = std::function<void(const std::string& message, const std::string& waitReason)>;
    Asset fetch(const MarketSymbol& symbol, const Report& report, CancellationToken token);
    void wait(double seconds, CancellationToken token);

    HistoryStore& store_;
    HttpClient& client_;
    double minimumGap_;
    ImportClock& clock_;
    std::string yahooBaseURL_;
    std::mutex running_;
    // What booked the cooldown the next request waits for: the instrument and its refusal.
    std::optional<std::pair<std::string, std::string>> cooldown_;
};

} // namespace quorla
