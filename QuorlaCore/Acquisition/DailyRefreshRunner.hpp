#pragma once

#include "Acquisition/DailyRefreshState.hpp"
#include "Acquisition/ImportClock.hpp"
#include "Acquisition/MarketUniverse.hpp"
#include "Acquisition/SyncEvent.hpp"
#include "Acquisition/SyncSummary.hpp"
#include "Acquisition/YahooFinance.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/Cancellation.hpp"
#include "Support/HttpClient.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quorla {

// One scheduled daily import of a history database: decides from the settings and state files
// beside the database whether the current slot is due, takes the database's import lock, downloads
// the universe and the saved provider downloads, and keeps the state file current meanwhile.
// Its operations run one at a time.
class DailyRefreshRunner {
public:
    // `yahooBaseURL` is the chart endpoint's scheme and host (another one for a local stand-in).
    DailyRefreshRunner(HistoryStore& store, HttpClient& client, ImportClock& clock = ImportClock::system(),
                       std::string yahooBaseURL = std::string(YahooFinance::kBaseURL));

    // The download run's summary, or nothing when no import was due or another process is importing.
    // Throws when the settings, the lock, the state or the database cannot be read, or the run failed
    // (the failure is recorded in the state file first).
    std::optional<SyncSummary> run(const MarketUniverse& universe, Date now, CancellationToken token = {});

    // Records one progress event in the state file; write failures are ignored.
    void update(const SyncEvent& event);

    const std::filesystem::path& directory() const { return directory_; }

private:
    void recordFailure(const std::string& description);

    HistoryStore& store_;
    HttpClient& client_;
    ImportClock& clock_;
    std::string yahooBaseURL_;
    std::filesystem::path directory_;
    // Re-entrant: progress events arrive on the thread that runs `run`.
    std::recursive_mutex mutex_;
    DailyRefreshState state_;
};

} // namespace quorla
