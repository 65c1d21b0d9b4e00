// The provider download queue.
#include "Models/AppModel.hpp"

#include "Models/Background.hpp"

#include "Acquisition/AlphaVantage.hpp"
#include "Acquisition/MarketImporter.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/CurlHttpClient.hpp"

namespace orvanel {
namespace {

struct DownloadRun {
    std::string message;
    bool paused = false;
    bool failed = false; // the run as a whole
    std::optional<std::vector<std::string>> errors; // replaces the list when set
    std::vector<quorla::Asset> reloaded;
    std::optional<std::string> reloadFailure;
};

// How a queue's instruments went, in the words of the download sheet.
std::string queueCounts(int downloaded, int cached, int failed) {
    return std::to_string(downloaded) + " downloaded \u00b7 " + std::to_string(cached) + " cached \u00b7 " +
           std::to_string(failed) + " failed";
}

} // namespace

std::shared_ptr<quorla::HttpClient> AppModel::providerClient() const {
    return environment_.http ? environment_.http : quorla::CurlHttpClient::shared();
}

std::string AppModel::alphaVantageBaseURL() const {
    return environment_.alphaVantageBaseURL.empty() ? std::string(quorla::AlphaVantage::kBaseURL)
                                                    : environment_.alphaVantageBaseURL;
}

void AppModel::startYahooSync(std::vector<quorla::MarketSymbol> symbols, bool force) {
    if (syncing_) return;
    if (!database_) {
        setError("Local database is unavailable.");
        return;
    }
    assign(syncing_, true, Property::syncing);
    assign(syncCompleted_, 0, Property::syncCompleted);
    syncCached_ = 0;
    assign(syncTotal_, static_cast<int>(symbols.size()), Property::syncTotal);
    assign(syncErrors_, std::vector<std::string>{}, Property::syncErrors);
    assign(syncMessage_, std::string("Preparing download queue\u2026"), Property::syncMessage);

    yahooSync_ = std::stop_source();
    auto http = providerClient();
    auto clock = environment_.importClock;
    auto database = database_;
    const auto baseURL = environment_.yahooBaseURL;
    QPointer<AppModel> guard(this);
    auto progress = [guard](const quorla::SyncEvent& event) {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, event] {
                if (!guard) return;
                // An event that closes an instrument without a history is its failure, and its message says
                // why: listed at once, so the queue shows the reason while it goes on with the next one.
                if (!event.asset && event.completed > guard->syncCompleted_) {
                    auto errors = guard->syncErrors_;
                    errors.push_back(event.message);
                    guard->assign(guard->syncErrors_, std::move(errors), Property::syncErrors);
                }
                if (event.cached && event.completed > guard->syncCompleted_) ++guard->syncCached_;
                guard->assign(guard->syncCompleted_, event.completed, Property::syncCompleted);
                guard->assign(guard->syncTotal_, event.total, Property::syncTotal);
                // A wait for a provider's cooldown says what caused it: the refusal was shown only until then.
                guard->assign(guard->syncMessage_,
                              event.symbol + " \u00b7 " + event.message +
                                  (event.waitReason.empty() ? std::string() : ": " + event.waitReason),
                              Property::syncMessage);
            },
            Qt::QueuedConnection);
    };
    runInBackground(
        this,
        [symbols = std::move(symbols), force, http, clock, database, baseURL, progress,
         stop = yahooSync_.get_token()] {
            DownloadRun run;
            try {
                quorla::MarketImporter importer(*database, *http, 10, clock ? *clock : quorla::ImportClock::system(),
                                                baseURL.empty() ? std::string(quorla::YahooFinance::kBaseURL) : baseURL);
                const auto summary = importer.sync(symbols, force, std::nullopt, true, progress, stop);
                run.errors = summary.errors;
                run.message =
                    queueCounts(summary.downloaded, summary.cached, static_cast<int>(summary.errors.size()));
            } catch (const quorla::CancellationError&) {
                run.paused = true;
            } catch (const std::exception& error) {
                run.failed = true;
                run.message = error.what();
                run.errors = std::vector<std::string>{error.what()};
            }
            try {
                run.reloaded = database->allAssets();
                std::erase_if(run.reloaded, [](const quorla::Asset& asset) { return asset.isStablecoin(); });
            } catch (const std::exception& error) {
                run.reloadFailure = error.what();
            }
            return run;
        },
        [this](Outcome<DownloadRun>& outcome) {
            auto& run = outcome.get();
            if (run.errors) assign(syncErrors_, std::move(*run.errors), Property::syncErrors);
            // The failures listed before the stop are the run's so far.
            if (run.paused)
                run.message = "Paused. Completed downloads are saved; start again to resume." +
                              (syncErrors_.empty() ? std::string() : " " + std::to_string(syncErrors_.size()) + " failed.");
            // The status line keeps the outcome after the queue's progress leaves the window, as an import's.
            const auto failed = static_cast<int>(syncErrors_.size());
            const std::string ended =
                run.failed ? "Download failed: " + run.message
                           : std::string(run.paused ? "Download paused: " : "Download finished: ") +
                                 queueCounts(syncCompleted_ - failed - syncCached_, syncCached_, failed);
            assign(syncMessage_, std::move(run.message), Property::syncMessage);
            if (run.reloadFailure) {
                setError(*run.reloadFailure);
            } else {
                setSavedAssets(std::move(run.reloaded));
                // Nothing saved at all (lock busy, network down) keeps the demo workspace.
                if (!savedAssets_->empty()) {
                    setDemoMode(false);
                    setAssets(savedAssets_);
                    recompute();
                }
            }
            setStatus(ended);
            assign(syncing_, false, Property::syncing);
        },
        BackgroundPool::waiting);
}

void AppModel::stopYahooSync() { yahooSync_.request_stop(); }

} // namespace orvanel
