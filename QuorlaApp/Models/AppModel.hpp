#pragma once

#include "Models/AppAppearance.hpp"
#include "Models/ChartPatternModel.hpp"
#include "Models/DataLocations.hpp"
#include "Models/PublishedValues.hpp"
#include "Models/Screen.hpp"

#include "Store/Asset.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"
#include "Forecasting/AgreementDirection.hpp"
#include "Screening/RelativeStrengthRankHistory.hpp"
#include "Screening/RelativeStrengthRankMovement.hpp"
#include "Acquisition/MarketUniverse.hpp"
#include "Screening/ScreenResult.hpp"
#include "Screening/SignalRanking.hpp"

#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorla {
class HistoryStore;
class HttpClient;
class ImportClock;
class ZervClient;
struct MarketSymbol;
} // namespace quorla

namespace orvanel {

class FileChooser;
class MarketQuoteStore;
class OnchainModel;
class SecretStore;
class SignalConfluenceModel;
struct SharedSyncOutcome;

// One screening run over the eligible assets; a stop request ends it early with no results.
using ScreenFunction = std::function<std::vector<quorla::ScreenResult>(
    std::vector<quorla::Asset> assets, quorla::Horizon lookback, quorla::Horizon forecast, quorla::MatchScope scope,
    std::stop_token stop)>;

// What the model needs from the outside world; tests replace parts of it.
// Where the shipped "seed-history.sqlite" is looked for.
std::filesystem::path shippedSeedDatabase();

struct AppModelEnvironment {
    ScreenFunction screen; // empty: the concurrent screen with signals and the five closest matches
    DataLocations locations;
    std::optional<std::filesystem::path> seedDatabase;  // the shipped "seed-history.sqlite", when present
    std::function<std::vector<quorla::Asset>()> makeDemoAssets;
    std::optional<std::string> storedAppearance;        // user default "appearance"
    std::optional<std::string> storedChartScale;        // user default "chartScale"
    std::function<quorla::MarketUniverse()> loadUniverse; // empty: the shipped universe
    bool schedulerDisabled = false;                     // ORVANEL_LUMET_DISABLE_SCHEDULER is "1"
    std::chrono::milliseconds watcherInterval{15000};
    std::chrono::milliseconds databaseWaitInterval{500}; // a sync waits 60 of these for the database
    FileChooser* fileChooser = nullptr;
    std::shared_ptr<quorla::HttpClient> http; // provider downloads; empty: a default client
    std::string yahooBaseURL;                  // empty: the provider's own address
    ChartPatternScanFunction chartPatternScan; // empty: the chart-pattern scanner
    std::string alphaVantageBaseURL;           // empty: the provider's own address
    std::shared_ptr<quorla::ImportClock> importClock; // the download queue's clock; empty: the system's
    std::shared_ptr<SecretStore> secrets;      // where the provider key lives; empty: the system keyring

    // The real process: environment variables, XDG folders, QSettings, the shipped resources.
    static AppModelEnvironment fromProcess();
};

// The application's single state object. It lives on the GUI thread; every published member
// announces each assignment through changed(), also when the value is equal.
class AppModel : public QObject, private PublishedValues<AppModel> {
    Q_OBJECT
    friend class PublishedValues<AppModel>;
public:
    enum class Property {
        appearance, screen, category, search, lookback, forecast, matchScope, chartScale, strengthPeriod,
        rankChangePeriod, direction, patternRanking, minimumAgreement, onlyWatchlist, demoMode, assets,
        assetRevision, results, selectedID, watchlist, busy, status, error, showImport, showFeed, showYahoo,
        showAlerts, sharedSyncing, sharedDataNotes, syncing, syncMessage, syncCompleted, syncTotal, syncErrors,
        dailyEnabled, dailyRegistered, dailyStatus, dailyErrors, dailyTimeZone, importedCSV, importedFilename,
        publishedRun,
    };
    Q_ENUM(Property)

    // The settings a screening run used; the published results and every text beside them follow these,
    // not the controls, which may already ask for the next run.
    struct RunSettings {
        quorla::Horizon lookback = quorla::Horizon::sixMonths;
        quorla::Horizon forecast = quorla::Horizon::sixMonths;
        quorla::MatchScope matchScope = quorla::MatchScope::allAssets;
        bool operator==(const RunSettings&) const = default;
    };

    // Normal start-up over the environment's data directory.
    explicit AppModel(AppModelEnvironment environment, QObject* parent = nullptr);
    // A preview over prepared assets: no database, no files, no tasks.
    AppModel(AppModelEnvironment environment, std::vector<quorla::Asset> previewAssets, QObject* parent = nullptr);
    // A preview over prepared results, screened with the default settings or the given ones, which the model
    // takes as its own.
    AppModel(AppModelEnvironment environment, std::vector<quorla::ScreenResult> previewResults,
             QObject* parent = nullptr);
    AppModel(AppModelEnvironment environment, std::vector<quorla::ScreenResult> previewResults, RunSettings run,
             QObject* parent = nullptr);
    ~AppModel() override;

    // Published state.
    AppAppearance appearance() const { return appearance_; }
    Screen screen() const { return screen_; }
    std::optional<quorla::AssetClass> category() const { return category_; }
    const std::string& search() const { return search_; }
    quorla::Horizon lookback() const { return lookback_; }
    quorla::Horizon forecast() const { return forecast_; }
    quorla::MatchScope matchScope() const { return matchScope_; }
    quorla::ChartScale chartScale() const { return chartScale_; }
    quorla::StrengthPeriod strengthPeriod() const { return strengthPeriod_; }
    quorla::RankChangePeriod rankChangePeriod() const { return rankChangePeriod_; }
    const std::string& direction() const { return direction_; }
    quorla::SignalRanking patternRanking() const { return patternRanking_; }
    const std::vector<quorla::ScreenResult>& results() const { return results_; }
    // Announced before the results it describes.
    const RunSettings& publishedRun() const { return publishedRun_; }
    double minimumAgreement() const { return minimumAgreement_; }
    bool onlyWatchlist() const { return onlyWatchlist_; }
    bool demoMode() const { return demoMode_; }
    const std::vector<quorla::Asset>& assets() const { return *assets_; }
    // The same assets as one list that never changes: background work keeps it while the model moves on.
    const AssetList& assetList() const { return assets_; }
    const QUuid& assetRevision() const { return assetRevision_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    const std::set<std::string>& watchlist() const { return watchlist_; }
    bool busy() const { return busy_; }
    const std::string& status() const { return status_; }
    // The full path of the file the status line names, when it names one.
    const std::string& statusToolTip() const { return statusToolTip_; }
    const std::optional<std::string>& error() const { return error_; }
    bool showImport() const { return showImport_; }
    bool showFeed() const { return showFeed_; }
    bool showYahoo() const { return showYahoo_; }
    bool showAlerts() const { return showAlerts_; }
    bool sharedSyncing() const { return sharedSyncing_; }
    const std::map<std::string, std::string>& sharedDataNotes() const { return sharedDataNotes_; }
    // Whether the last shared sync ran to its end; nothing while the first one has not ended.
    const std::optional<bool>& lastSharedSyncCompleted() const { return lastSharedSyncCompleted_; }
    bool syncing() const { return syncing_; }
    const std::string& syncMessage() const { return syncMessage_; }
    int syncCompleted() const { return syncCompleted_; }
    int syncTotal() const { return syncTotal_; }
    const std::vector<std::string>& syncErrors() const { return syncErrors_; }
    bool dailyEnabled() const { return dailyEnabled_; }
    bool dailyRegistered() const { return dailyRegistered_; }
    const std::string& dailyStatus() const { return dailyStatus_; }
    const std::vector<std::string>& dailyErrors() const { return dailyErrors_; }
    const std::string& dailyTimeZone() const { return dailyTimeZone_; }
    // The chosen file's text (none before a file is chosen); shared with an import that is parsing it.
    std::shared_ptr<const std::string> importedCSV() const { return importedCSV_; }
    const std::string& importedFilename() const { return importedFilename_; }

    void setAppearance(AppAppearance value);
    void setScreen(Screen value);
    void setCategory(std::optional<quorla::AssetClass> value);
    void setSearch(std::string value);
    void setLookback(quorla::Horizon value);
    void setForecast(quorla::Horizon value);
    void setMatchScope(quorla::MatchScope value);
    void setChartScale(quorla::ChartScale value);
    void setStrengthPeriod(quorla::StrengthPeriod value);
    void setRankChangePeriod(quorla::RankChangePeriod value);
    void setDirection(std::string value);
    void setPatternRanking(quorla::SignalRanking value);
    void setMinimumAgreement(double value);
    void setOnlyWatchlist(bool value);
    void setSelectedID(std::optional<std::string> value);
    void setError(std::optional<std::string> value);
    // What an action did, for the status line: it stays when a scan that was running ends, and gives way
    // when the next scan starts.
    void setStatus(std::string value, std::string toolTip = {});
    void setShowImport(bool value);
    void setShowFeed(bool value);
    void setShowYahoo(bool value);
    void setShowAlerts(bool value);

    // Plain state.
    const std::filesystem::path& storage() const { return environment_.locations.storage; }
    std::shared_ptr<quorla::HistoryStore> database() const { return database_; }
    const std::vector<quorla::Asset>& savedAssets() const { return *savedAssets_; }
    const std::vector<quorla::Asset>& demoAssets() const { return *demoAssets_; }
    const quorla::MarketUniverse& universe() const { return universe_; }
    // The provider key's store, the provider client and the Alpha Vantage endpoint the sheets use.
    SecretStore& secrets() const { return *environment_.secrets; }
    std::shared_ptr<quorla::HttpClient> providerClient() const;
    std::string alphaVantageBaseURL() const;
    std::int64_t lastDataVersion() const { return lastDataVersion_; }
    bool startupFinished() const { return startupFinished_; }

    // Screening runs and the list they feed.
    void recompute();
    // Makes the demo histories (true) or the saved ones (false) the workspace and rescreens.
    void switchData(bool demo);
    // The filtered, ranked rows of the current screen, cached until one of their inputs changes.
    const std::vector<quorla::ScreenResult>& filtered();
    int bullishCount();
    int bearishCount();
    // The row the detail pane shows.
    const quorla::ScreenResult* selected();
    std::optional<quorla::AgreementDirection> agreementDirection() const;
    std::optional<double> score(const quorla::ScreenResult& result) const;
    std::optional<double> directionalValue(const quorla::ScreenResult& result) const;
    std::optional<quorla::RelativeStrengthRankMovement>
    relativeStrengthMovement(const quorla::ScreenResult& result,
                             std::optional<quorla::StrengthPeriod> period = std::nullopt);
    const quorla::RelativeStrengthRankHistory& rankHistory() const { return rankHistory_; }

    // Watchlist and single-asset import.
    void toggleStar(const std::string& id);
    // Saves one imported asset and makes the saved histories the workspace; done gets the failure, if any.
    void store(quorla::Asset asset, std::function<void(std::optional<std::string> failure)> done);
    void chooseCSV();

    // Shared-history sync: one run at a time; every call also refreshes the quotes. A check the user asks for
    // says in the status line that it runs and how it ended, also when it joins a run already under way.
    enum class SharedSyncRequest { automatic, user };
    void syncSharedData(std::shared_ptr<quorla::ZervClient> client,
                        SharedSyncRequest request = SharedSyncRequest::automatic);
    void cancelSharedSync();
    MarketQuoteStore& quotes() const { return *quotes_; }
    // The Chart Patterns, Signal Confluence and Onchain Coins screens' models, made once at start-up.
    ChartPatternModel& technical() const { return *technical_; }
    SignalConfluenceModel& confluence() const { return *confluence_; }
    OnchainModel& onchain() const { return *onchain_; }

    // Runs the provider download queue; one at a time.
    void startYahooSync(std::vector<quorla::MarketSymbol> symbols, bool force);
    void stopYahooSync();

    // The current list as CSV (the chart-pattern rows on Chart Patterns), and its export to a file the
    // user chooses.
    std::string csvContents();
    void exportResults();
    // The Chart Patterns screen's own export of the formations shown.
    void exportChartPatterns();

    // Writes a standalone copy of the database where the user chooses.
    void exportDatabase();

    // Saved-data counters of the Data Library.
    int universeLoaded() const;
    std::int64_t observationCount() const;
    std::string localDatabaseSize() const;

    // The background watcher of commits by other processes.
    void watchBackgroundRefresh();
    void stopBackgroundWatcher();

signals:
    void changed(orvanel::AppModel::Property property);
    // Start-up has opened the data and started the first screen.
    void startupCompleted();

private:
    struct FilteredSnapshot {
        std::vector<quorla::ScreenResult> rows;
        std::unordered_map<std::string, std::size_t> positions;
        int bullish = 0;
        int bearish = 0;
    };
    using RankMovements = std::map<std::string, std::unordered_map<std::string, quorla::RelativeStrengthRankMovement>>;

    struct DatabasePhase {
        std::shared_ptr<quorla::HistoryStore> store;
        std::vector<quorla::Asset> savedAssets;
        // What start-up did that the user should know of: a merge that could not save, a read-only open.
        std::vector<std::string> notices;
    };

    void initialiseState();
    void startUp();
    static DatabasePhase runDatabasePhase(const DataLocations& locations,
                                          const std::optional<std::filesystem::path>& seed);
    void finishDatabasePhase(std::optional<DatabasePhase> phase, const std::string& failure);
    void finishStartUp(std::vector<quorla::Asset> demoAssets);
    void readWatchlist();
    // What another window on the data folder starred or unstarred since.
    void showSavedWatchlist();
    // The screened list: the saved or the demo list itself, or a preview's own.
    void setAssets(std::shared_ptr<const std::vector<quorla::Asset>> value);
    void setSavedAssets(std::vector<quorla::Asset> value);
    // A preview's saved list: the assets that are not demo histories, the screened list itself when none is.
    void keepSavedOfAssets();
    void setDemoMode(bool value);
    void setBusy(bool value);
    void setWatchlist(std::set<std::string> value);
    void prepareDailyRefresh();
    void waitForDatabaseThenSync(std::shared_ptr<quorla::ZervClient> client, int attempt);
    void runSharedSyncJob(std::shared_ptr<quorla::ZervClient> client);
    void finishSharedSync(SharedSyncOutcome& outcome);
    void failSharedSync(std::exception_ptr failure);
    // What a scan says in the status line; a failed shared update stays there until an update succeeds.
    void setScanStatus(std::string value);
    // The status line: an action's word, else a failed shared update, else the scan's word.
    void showStatus();
    void endSharedSync(std::optional<bool> completed);
    // Asks for a file and writes text to it atomically; false when cancelled or failed (the reason in error).
    bool writeChosenFile(const std::string& defaultName, const std::string& text);
    void watcherPass();
    void dropFilteredCache();
    void setResults(std::vector<quorla::ScreenResult> value);
    void publishRun(std::vector<quorla::ScreenResult> results, RunSettings settings, std::size_t repairCount);
    void rebuildCurrentStrengthRanks();
    const FilteredSnapshot& currentFilteredSnapshot();
    std::vector<quorla::ScreenResult> rankFilteredResults(std::vector<quorla::ScreenResult> storage) const;
    std::string rankScope() const;

    AppModelEnvironment environment_;

    AppAppearance appearance_ = AppAppearance::system;
    Screen screen_ = Screen::pattern;
    std::optional<quorla::AssetClass> category_;
    std::string search_;
    quorla::Horizon lookback_ = quorla::Horizon::sixMonths;
    quorla::Horizon forecast_ = quorla::Horizon::sixMonths;
    quorla::MatchScope matchScope_ = quorla::MatchScope::allAssets;
    quorla::ChartScale chartScale_ = quorla::ChartScale::linear;
    quorla::StrengthPeriod strengthPeriod_ = quorla::StrengthPeriod::month;
    quorla::RankChangePeriod rankChangePeriod_ = quorla::RankChangePeriod::day;
    std::string direction_ = "Bullish first";
    quorla::SignalRanking patternRanking_ = quorla::SignalRanking::expectedReturn;
    std::vector<quorla::ScreenResult> results_;
    RunSettings publishedRun_;
    double minimumAgreement_ = 0;
    bool onlyWatchlist_ = false;
    bool demoMode_ = true;
    // Shared with the screening run in flight and with its results, so a run copies no history.
    AssetList assets_ = std::make_shared<const std::vector<quorla::Asset>>();
    QUuid assetRevision_ = QUuid::createUuid();
    std::optional<std::string> selectedID_;
    std::set<std::string> watchlist_;
    bool busy_ = true;
    std::string status_ = "Preparing your research workspace\u2026";
    std::optional<std::string> error_;
    bool showImport_ = false, showFeed_ = false, showYahoo_ = false, showAlerts_ = false;
    bool sharedSyncing_ = false;
    std::map<std::string, std::string> sharedDataNotes_;
    std::optional<bool> lastSharedSyncCompleted_;
    std::optional<std::string> sharedSyncFailure_; // the status line's text for the last update, when it failed
    bool sharedSyncAsked_ = false;                  // the user waits for the run under way in the status line
    std::optional<std::string> actionStatus_;
    std::string actionStatusToolTip_;
    std::string statusToolTip_;
    std::string scanStatus_;
    bool syncing_ = false;
    std::string syncMessage_ = "Ready to download";
    int syncCompleted_ = 0, syncTotal_ = 0;
    // Instruments of the running queue that kept their stored history.
    int syncCached_ = 0;
    std::vector<std::string> syncErrors_;
    bool dailyEnabled_ = false, dailyRegistered_ = false;
    std::string dailyStatus_ = "Preparing daily refresh\u2026";
    std::vector<std::string> dailyErrors_;
    std::string dailyTimeZone_ = "America/New_York";
    std::shared_ptr<const std::string> importedCSV_;
    std::string importedFilename_;

    QUuid generation_ = QUuid::createUuid();
    std::stop_source scan_;
    quorla::RelativeStrengthRankHistory rankHistory_;
    std::optional<RankMovements> rankMovements_;
    std::optional<FilteredSnapshot> filteredSnapshot_;
    // The rows of the last dropped snapshot, reused as storage by the next one.
    std::vector<quorla::ScreenResult> spareRows_;

    quorla::MarketUniverse universe_;
    MarketQuoteStore* quotes_ = nullptr;
    ChartPatternModel* technical_ = nullptr;
    SignalConfluenceModel* confluence_ = nullptr;
    OnchainModel* onchain_ = nullptr;
    std::stop_source sharedSync_;
    std::stop_source yahooSync_;
    std::shared_ptr<quorla::HistoryStore> database_;
    // Why start-up could not open it.
    std::string databaseFailure_;
    // One copy of each list, shared with `assets_` while it is the one screened; replaced whole, never changed.
    std::shared_ptr<const std::vector<quorla::Asset>> demoAssets_ = std::make_shared<const std::vector<quorla::Asset>>();
    std::shared_ptr<const std::vector<quorla::Asset>> savedAssets_ = std::make_shared<const std::vector<quorla::Asset>>();
    std::int64_t lastDataVersion_ = 0;
    QTimer* backgroundWatcher_ = nullptr;
    bool watcherPassRunning_ = false;
    bool startupFinished_ = false;
};

} // namespace orvanel
