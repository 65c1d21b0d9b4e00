/*
 * Runs the scheduled import for one history database. It loads the settings and state files from
 * the database's folder, holds the database's import lease for the whole run, and hands the
 * symbols to a MarketImporter whose progress events come back through update. The state file is
 * saved when the run begins, after each event, and when it ends or fails. When the settings are
 * disabled, another process holds the lease or no slot is due, run returns nothing without writing
 * the state file.
 */
#include "Acquisition/DailyRefreshRunner.hpp"

#include "Acquisition/DailyRefreshSettings.hpp"
#include "Acquisition/MarketImporter.hpp"
#include "Store/ImportLease.hpp"

namespace quorla {

namespace {
constexpr double kProviderGap = 10;
}

DailyRefreshRunner::DailyRefreshRunner(HistoryStore& store, HttpClient& client, ImportClock& clock,
                                       std::string yahooBaseURL)
    : store_(store), client_(client), clock_(clock), yahooBaseURL_(std::move(yahooBaseURL)),
      directory_(store.url().parent_path()) {}

std::optional<SyncSummary> DailyRefreshRunner::run(const MarketUniverse& universe, Date now, CancellationToken token) {
    std::lock_guard lock(mutex_);
    const auto settings = DailyRefreshSettings::load(directory_);
    if (!settings.enabled) return std::nullopt;

    std::optional<ImportLease> lease;
    try {
        // The lease lives in the optional until run returns, so it covers the import and every
        // state write.
        lease.emplace(store_.url());
    } catch (const ImportLeaseError&) {
        return std::nullopt; // another process is importing into this database
    }

    state_ = DailyRefreshState::load(directory_);
    if (!state_.shouldRun(settings, now)) return std::nullopt;
    const Date slot = settings.slot(now);
    const auto symbols = universe.includingSaved(store_.allMetadata());
    state_.begin(slot, now, static_cast<int>(symbols.size()));
    // Saved before downloading, so the attempt and its retry time stay counted if the process dies
    // mid-run.
    state_.save(directory_);

    try {
        MarketImporter importer(store_, client_, kProviderGap, clock_, yahooBaseURL_);
        const auto summary =
            importer.sync(symbols, false, slot, false, [this](const SyncEvent& event) { update(event); }, token);
        state_.finish(summary, clock_.now());
        state_.save(directory_);
        return summary;
    } catch (const std::exception& error) {
        // This catch also covers a failed final save, which is then recorded as a failed run.
        recordFailure(error.what());
        throw;
    }
}

void DailyRefreshRunner::update(const SyncEvent& event) {
    std::lock_guard lock(mutex_);
    state_.completed = event.completed;
    state_.total = event.total;
    state_.message = event.symbol + " · " + event.message;
    try {
        state_.save(directory_);
    } catch (const std::exception&) {
        // The file keeps its previous complete content until the next write.
    }
}

void DailyRefreshRunner::recordFailure(const std::string& description) {
    const Date now = clock_.now();
    state_.finishedAt = now;
    state_.message = description;
    state_.errors.push_back(description);
    state_.retryAfter = now.addingSeconds(DailyRefreshState::kRetryDelay);
    try {
        state_.save(directory_);
    } catch (const std::exception&) {
        // The run's own failure is what the caller needs to hear about.
    }
}

} // namespace quorla
