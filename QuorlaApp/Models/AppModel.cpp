/*
 * Holds the app's main state and runs start-up in stages. On the waiting pool, the database phase
 * checks the folder, ensures the database exists, merges the bundled seed and reads the saved
 * assets. Back on the GUI thread, finishDatabasePhase records the store or the failure and reads
 * the watchlist. It then builds demo assets in the background, after which finishStartUp chooses
 * demo or saved assets, recomputes, writes the daily-refresh status and starts a timer. That timer
 * reloads saved assets whenever the database's data version changes. assets_ is the list shown,
 * while savedAssets_ holds the non-demo assets.
 */
#include "Models/AppModel.hpp"

#include "Models/APIKeyStore.hpp"
#include "Models/Background.hpp"
#include "Models/CountText.hpp"
#include "Models/FileChooser.hpp"
#include "Models/FirstStart.hpp"
#include "Models/FolderWriteProblem.hpp"
#include "Models/LegacyData.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/SignalConfluenceModel.hpp"
#include "Models/OnchainModel.hpp"
#include "Models/WatchlistFile.hpp"

#include "Acquisition/DailyRefreshSettings.hpp"
#include "Acquisition/DemoData.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/ImportLease.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/ResourceLocator.hpp"

#include <QFile>
#include <QSettings>
#include <QByteArrayView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvanel {
namespace {

// A reason that goes inside a longer sentence: without its own closing period.
std::string withoutFinalPeriod(std::string text) {
    while (!text.empty() && text.back() == '.') text.pop_back();
    // Every trailing period is removed, so "Disk full.." becomes "Disk full".
    return text;
}

// `kept` says the start-up found a file of the user's, which it leaves as it was.
std::string couldNotReadSavedData(const std::string& reason, bool kept = true) {
    // With reason "Locked." and kept true, the result is "Could not read saved data: Locked. The
    // original file has been preserved."
    return "Could not read saved data: " + withoutFinalPeriod(reason) + "." +
           (kept ? " The original file has been preserved." : "");
}

std::string seedMergeFailure(const std::map<std::string, std::string>& refused) {
    // The caller passes only a non-empty map. The message names the first id in key order and
    // counts the remaining entries.
    const auto& [id, reason] = *refused.begin();
    const auto others = refused.size() - 1;
    return "Could not save the bundled history of " + id +
           (others ? " and " + countText(others, "other asset", "other assets") : "") + ": " +
           withoutFinalPeriod(reason) + ".";
}

// Every later step needs to create files in the data folder (the database's journal among them), so a
// folder that cannot take them is reported as such rather than by whichever step fails first.
void requireWritableFolder(const std::filesystem::path& folder) {
    // folderWriteProblem returns the text of the problem, which completes the sentence after the
    // quoted folder path.
    if (const auto problem = folderWriteProblem(folder))
        throw quorla::DataError::invalid("The data folder \u201c" + folder.string() + "\u201d " + *problem);
}

std::vector<quorla::Asset> withoutStablecoins(std::vector<quorla::Asset> assets) {
    // Stablecoins are dropped from every asset list the model shows or keeps as saved.
    std::erase_if(assets, [](const quorla::Asset& asset) { return asset.isStablecoin(); });
    return assets;
}

std::optional<std::string> settingsString(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(key);
    // A missing key gives nullopt, which the appearance and chart-scale defaults treat as unset.
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

} // namespace

std::string describe(std::exception_ptr error) {
    try {
        // A null pointer and any exception not derived from std::exception both give "Unknown
        // error".
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
    }
    return "Unknown error";
}

std::filesystem::path shippedSeedDatabase() { return quorla::ResourceLocator::appDirectory() / "seed-history.sqlite"; }

AppModelEnvironment AppModelEnvironment::fromProcess() {
    AppModelEnvironment environment;
    environment.locations = DataLocations::fromEnvironment();
    // The seed is offered only when it is a regular file next to the application.
    if (const auto seed = shippedSeedDatabase(); std::filesystem::is_regular_file(seed)) environment.seedDatabase = seed;
    environment.makeDemoAssets = [] { return quorla::DemoData::make(); };
    QSettings settings;
    environment.storedAppearance = settingsString(settings, "appearance");
    environment.storedChartScale = settingsString(settings, "chartScale");
    const char* disabled = std::getenv("ORVANEL_LUMET_DISABLE_SCHEDULER");
    // Only the exact text "1" disables scheduling. "true" or "0" leave it on.
    environment.schedulerDisabled = disabled && std::string(disabled) == "1";
    return environment;
}

AppModel::AppModel(AppModelEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    initialiseState();
    startUp();
}

AppModel::AppModel(AppModelEnvironment environment, std::vector<quorla::Asset> previewAssets, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    initialiseState();
    // The preview skips start-up entirely. No database is opened, and the given assets are shown
    // at once.
    setAssets(std::make_shared<const std::vector<quorla::Asset>>(withoutStablecoins(std::move(previewAssets))));
    keepSavedOfAssets();
    setDemoMode(savedAssets_->empty());
    setBusy(false);
    setStatus(std::to_string(assets_->size()) + " assets \u00b7 preview");
    startupFinished_ = true;
}

// Nobody hears how the work ends once the model is gone, and quitting waits only a moment for it: the queue
// pauses (the instrument being saved commits whole or not at all), the shared sync and the screen stop.
AppModel::~AppModel() {
    // These are only requests. The destructor does not wait for the work to end.
    yahooSync_.request_stop();
    sharedSync_.request_stop();
    scan_.request_stop();
}

void AppModel::initialiseState() {
    // Without an injected store, the system keyring is used.
    if (!environment_.secrets) environment_.secrets = std::make_shared<SystemKeyring>();
    quotes_ = new MarketQuoteStore(this);
    technical_ = new ChartPatternModel(environment_.chartPatternScan, this);
    // The pattern model is seeded with the initial filter values, so it matches before any setter
    // runs.
    technical_->setOnlyWatchlist(onlyWatchlist_);
    technical_->setWatchlist(watchlist_);
    connect(technical_, &ChartPatternModel::scanFailed, this,
            [this](const std::string& reason) { setError("Chart-pattern scan failed: " + reason); });
    confluence_ = new SignalConfluenceModel(this);
    onchain_ = new OnchainModel(this);
    universe_ = environment_.loadUniverse ? environment_.loadUniverse() : quorla::MarketUniverse::bundled();
    appearance_ = appearanceFromStoredValue(environment_.storedAppearance);
    // Only the stored text "Log" selects the logarithmic scale. Any other text, or none, gives
    // linear.
    chartScale_ = environment_.storedChartScale == std::optional<std::string>("Log") ? quorla::ChartScale::logarithmic
                                                                                      : quorla::ChartScale::linear;
}

// Setters: each announces the assignment; the filter inputs also drop the cached list.
void AppModel::setAppearance(AppAppearance value) { assign(appearance_, value, Property::appearance); }
void AppModel::setScreen(Screen value) {
    assignFilterInput(screen_, value, Property::screen);
}
void AppModel::setCategory(std::optional<quorla::AssetClass> value) {
    assignFilterInput(category_, value, Property::category);
}
void AppModel::setSearch(std::string value) {
    assignFilterInput(search_, std::move(value), Property::search);
}
void AppModel::setLookback(quorla::Horizon value) { assign(lookback_, value, Property::lookback); }
void AppModel::setForecast(quorla::Horizon value) { assign(forecast_, value, Property::forecast); }
void AppModel::setMatchScope(quorla::MatchScope value) { assign(matchScope_, value, Property::matchScope); }
void AppModel::setChartScale(quorla::ChartScale value) { assign(chartScale_, value, Property::chartScale); }
void AppModel::setStrengthPeriod(quorla::StrengthPeriod value) {
    assignFilterInput(strengthPeriod_, value, Property::strengthPeriod);
}
void AppModel::setRankChangePeriod(quorla::RankChangePeriod value) {
    assign(rankChangePeriod_, value, Property::rankChangePeriod);
}
void AppModel::setDirection(std::string value) {
    assignFilterInput(direction_, std::move(value), Property::direction);
}
void AppModel::setMinimumAgreement(double value) {
    assignFilterInput(minimumAgreement_, value, Property::minimumAgreement);
}
// The chart-pattern model's copies follow before anyone hears of the change, whichever screen shows.
void AppModel::setOnlyWatchlist(bool value) {
    technical_->setOnlyWatchlist(value);
    assignFilterInput(onlyWatchlist_, value, Property::onlyWatchlist);
}
void AppModel::setWatchlist(std::set<std::string> value) {
    technical_->setWatchlist(value);
    assignFilterInput(watchlist_, std::move(value), Property::watchlist);
}
void AppModel::setSelectedID(std::optional<std::string> value) { assign(selectedID_, std::move(value), Property::selectedID); }
void AppModel::setError(std::optional<std::string> value) { assign(error_, std::move(value), Property::error); }
void AppModel::setShowImport(bool value) { assign(showImport_, value, Property::showImport); }
void AppModel::setShowFeed(bool value) { assign(showFeed_, value, Property::showFeed); }
void AppModel::setShowYahoo(bool value) { assign(showYahoo_, value, Property::showYahoo); }
void AppModel::setShowAlerts(bool value) { assign(showAlerts_, value, Property::showAlerts); }
void AppModel::setDemoMode(bool value) { assign(demoMode_, value, Property::demoMode); }
void AppModel::setBusy(bool value) { assign(busy_, value, Property::busy); }

void AppModel::setAssets(std::shared_ptr<const std::vector<quorla::Asset>> value) {
    assign(assets_, std::move(value), Property::assets);
    // A fresh UUID is made on every call, even for the same list, so observers can detect a
    // replacement through the revision.
    assign(assetRevision_, QUuid::createUuid(), Property::assetRevision);
}

void AppModel::setSavedAssets(std::vector<quorla::Asset> value) {
    savedAssets_ = std::make_shared<const std::vector<quorla::Asset>>(std::move(value));
}

void AppModel::keepSavedOfAssets() {
    // When nothing is a demo asset, both members share a single vector and no copy is made.
    if (std::none_of(assets_->begin(), assets_->end(), [](const quorla::Asset& asset) { return asset.isDemo; })) {
        savedAssets_ = assets_;
        return;
    }
    std::vector<quorla::Asset> saved;
    for (const auto& asset : *assets_)
        if (!asset.isDemo) saved.push_back(asset);
    setSavedAssets(std::move(saved));
}

// ---- Start-up ----

void AppModel::startUp() {
    // Copies are captured, so the background thread never reads environment_.
    const auto locations = environment_.locations;
    const auto seed = environment_.seedDatabase;
    // It may wait minutes for another process's first start of the data folder.
    runInBackground(
        this, [locations, seed] { return runDatabasePhase(locations, seed); },
        [this](Outcome<DatabasePhase>& outcome) {
            if (outcome.ok())
                finishDatabasePhase(std::move(outcome.get()), {});
            else
                finishDatabasePhase(std::nullopt, describe(outcome.error()));
        },
        BackgroundPool::waiting);
}

AppModel::DatabasePhase AppModel::runDatabasePhase(const DataLocations& locations,
                                                   const std::optional<std::filesystem::path>& seed) {
    namespace fs = std::filesystem;
    requireWritableFolder(locations.storage);
    const auto database = locations.database();
    // What a first start of an earlier version left when it was killed while copying the seed.
    quorla::removeStaleTemporaries(database);

    // The seed is checked again here; a file that disappeared since fromProcess counts as no seed.
    const auto shippedSeed = seed && fs::is_regular_file(*seed) ? seed : std::nullopt;
    const auto origin = FirstStart::ensureDatabase(locations, shippedSeed);
    std::error_code sizeError;
    // An existing database of zero bytes is reported later. A size that cannot be read counts as
    // not empty.
    const bool wasEmpty = origin == FirstStart::Database::found && fs::is_regular_file(database) &&
                          fs::file_size(database, sizeError) == 0 && !sizeError;

    auto store = std::make_shared<quorla::HistoryStore>(database, false);
    std::vector<std::string> notices;
    // The seed was built into a new database; one that was there or came from the older folder takes it in here.
    if (origin != FirstStart::Database::builtFromSeed && shippedSeed) {
        // openFailure returns the reason when the lock file cannot be opened, and nothing
        // otherwise.
        if (const auto problem = quorla::ImportLease::openFailure(database)) {
            // Without the lock no import may run, but everything saved can still be read.
            store = std::make_shared<quorla::HistoryStore>(database, true);
            notices.push_back("Imports are unavailable because the import lock \u201c" +
                              quorla::ImportLease::lockFilePath(database).string() + "\u201d cannot be opened (" +
                              *problem + "). Saved data are open read-only.");
        } else {
            if (wasEmpty)
                notices.push_back("The saved database \u201c" + database.string() +
                                  "\u201d was empty; the bundled market history was installed in it.");
            // mergeSeed returns the refused ids with their reasons; an empty map means everything
            // was merged.
            if (const auto refused = store->mergeSeed(*shippedSeed); !refused.empty())
                notices.push_back(seedMergeFailure(refused));
        }
    }
    return {store, withoutStablecoins(store->allAssets()), std::move(notices)};
}

void AppModel::finishDatabasePhase(std::optional<DatabasePhase> phase, const std::string& failure) {
    if (phase) {
        database_ = std::move(phase->store);
        setSavedAssets(std::move(phase->savedAssets));
        // Each notice is appended to any existing error, separated by a space, so they all show in
        // one line.
        for (const auto& notice : phase->notices) setError(error_ ? *error_ + " " + notice : notice);
        readWatchlist();
    } else {
        // A database that is there stays as it is, whatever kept it from opening; say which file it is.
        // One that this start-up was building never took its name, so on a first start only a legacy
        // history, the older folder's database or a file where the folder belongs can have been kept.
        const auto database = storage() / "history.sqlite";
        std::error_code ignored;
        const bool databaseKept = std::filesystem::exists(database, ignored);
        // kept is true if any file of the user's could have been left in place. It decides whether
        // the message says the original was preserved.
        const bool kept = databaseKept || std::filesystem::exists(storage() / "history.json", ignored) ||
                          std::filesystem::exists(environment_.locations.legacy / "history.sqlite", ignored) ||
                          std::filesystem::is_regular_file(storage(), ignored);
        setError(couldNotReadSavedData(failure, kept) +
                 (databaseKept ? " The database file is \u201c" + database.string() + "\u201d." : ""));
        // The failure is kept for prepareDailyRefresh, which ends its status line with it.
        databaseFailure_ = failure;
    }
    auto make = environment_.makeDemoAssets;
    // Demo assets are built whether or not the database opened, and a failure to build them gives
    // an empty list.
    runInBackground(
        this, [make] { return make ? make() : std::vector<quorla::Asset>{}; },
        [this](Outcome<std::vector<quorla::Asset>>& outcome) {
            finishStartUp(outcome.ok() ? std::move(outcome.get()) : std::vector<quorla::Asset>{});
        });
}

void AppModel::finishStartUp(std::vector<quorla::Asset> demoAssets) {
    demoAssets_ = std::make_shared<const std::vector<quorla::Asset>>(std::move(demoAssets));
    // Demo mode is on exactly when there are no saved assets.
    setDemoMode(savedAssets_->empty());
    setAssets(demoMode_ ? demoAssets_ : savedAssets_);
    recompute();
    prepareDailyRefresh();
    watchBackgroundRefresh();
    startupFinished_ = true;
    emit startupCompleted();
}

void AppModel::readWatchlist() {
    try {
        // A nullopt from the file leaves the current watchlist unchanged.
        if (auto ids = readWatchlistFile(storage())) setWatchlist(std::move(*ids));
    } catch (const std::exception& exception) {
        setError(couldNotReadSavedData(exception.what()));
    }
}

void AppModel::showSavedWatchlist() {
    try {
        // The watchlist is replaced only when the file differs, so the repeated watcher calls do
        // not announce a change each tick.
        if (auto ids = readWatchlistFile(storage()); ids && *ids != watchlist_) setWatchlist(std::move(*ids));
    } catch (const std::exception&) {
        // Start-up reported it, or the next change keeps it aside.
    }
}

// ---- Watchlist and single-asset import ----

void AppModel::toggleStar(const std::string& id) {
    try {
        // saveStarChange receives the id, whether the id becomes starred and the current set, and
        // returns the new set, which is then shown.
        setWatchlist(saveStarChange(storage(), id, !watchlist_.contains(id), watchlist_));
    } catch (const std::exception& exception) {
        setError("Could not save watchlist: " + std::string(exception.what()));
        // The star goes back: a star the file does not hold would show here alone, never in other windows or
        // at the next start.
        showSavedWatchlist();
    }
}

void AppModel::store(quorla::Asset asset, std::function<void(std::optional<std::string>)> done) {
    // A symbol of white space alone would be saved under the id "Stocks:".
    if (asset.symbol.empty()) {
        done("Enter a symbol for this history.");
        return;
    }
    if (asset.isStablecoin()) {
        done("Stablecoins are excluded from the screener and projection match pool.");
        return;
    }
    if (!database_) {
        done("The local database is unavailable. Restart after resolving the data-loading error.");
        return;
    }
    // A copy of the shared pointer keeps the store alive for the background write.
    auto database = database_;
    runInBackground(
        this,
        [database, asset] {
            database->replace(asset, false);
            return asset;
        },
        [this, done = std::move(done)](Outcome<quorla::Asset>& outcome) {
            if (!outcome.ok()) {
                done(describe(outcome.error()));
                return;
            }
            const auto& stored = outcome.get();
            auto saved = *savedAssets_;
            // Any saved asset with the same id is removed first, so a re-import replaces it and
            // moves it to the end.
            std::erase_if(saved, [&](const quorla::Asset& asset) { return asset.id() == stored.id(); });
            saved.push_back(stored);
            setSavedAssets(std::move(saved));
            // A successful import always leaves demo mode, shows the saved list and selects the
            // new asset.
            setDemoMode(false);
            setAssets(savedAssets_);
            setSelectedID(stored.id());
            recompute();
            setStatus("Imported " + stored.symbol + " (" + std::string(quorla::label(stored.category)) +
                      "): " + std::to_string(stored.bars.size()) + " daily prices saved");
            done(std::nullopt);
        },
        BackgroundPool::kept);
}

void AppModel::chooseCSV() {
    if (!environment_.fileChooser) return;
    const auto chosen = environment_.fileChooser->chooseOpenFile(
        "Choose one asset's daily price history (date, close or adjusted_close).",
        {"Comma-separated text (*.csv)", "Plain text (*.txt)"});
    if (!chosen) return;
    QFile file(QString::fromStdString(chosen->string()));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(file.errorString().toStdString());
        return;
    }
    // Read once into the text the import parses: a large file is not also held as UTF-16 and copies.
    auto text = std::make_shared<std::string>(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)), '\0');
    const qint64 count = file.read(text->data(), static_cast<qint64>(text->size()));
    if (count < 0) {
        setError(file.errorString().toStdString());
        return;
    }
    text->resize(static_cast<std::size_t>(count));
    // This picks up bytes beyond the reported size, for example from a file that grew while being
    // read.
    if (!file.atEnd()) text->append(file.readAll().toStdString());
    if (!QByteArrayView(text->data(), static_cast<qsizetype>(text->size())).isValidUtf8()) {
        setError("The file \u201c" + chosen->filename().string() +
                 "\u201d couldn\u2019t be opened because the text encoding of its contents can\u2019t be determined.");
        return;
    }
    // The byte order mark is not part of the text.
    if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
    assign(importedCSV_, std::shared_ptr<const std::string>(std::move(text)), Property::importedCSV);
    // The stem drops the extension, so "prices.csv" gives "prices".
    assign(importedFilename_, chosen->stem().string(), Property::importedFilename);
    setShowImport(true);
}

// ---- Daily refresh and the background watcher ----

void AppModel::prepareDailyRefresh() {
    if (environment_.schedulerDisabled) {
        assign(dailyStatus_, std::string("Daily scheduling disabled for this test session."), Property::dailyStatus);
        return;
    }
    // Nothing is read or written beside a database that could not be opened; the line ends with why.
    if (!database_) {
        assign(dailyStatus_, "Daily refresh is not prepared: " + withoutFinalPeriod(databaseFailure_) + ".",
               Property::dailyStatus);
        return;
    }
    quorla::DailyRefreshSettings settings;
    try {
        // If the settings cannot be loaded, disabled settings in the product's refresh time zone
        // are used.
        settings = quorla::DailyRefreshSettings::load(storage());
    } catch (...) {
        settings = quorla::DailyRefreshSettings(false, std::string(quorla::ProductConfiguration::refreshTimeZone));
    }
    // enabled is always written back as false, which pauses the older local importer as the error
    // message says. The flags below are then cleared.
    settings.enabled = false;
    try {
        settings.save(storage());
    } catch (const std::exception& exception) {
        assign(dailyStatus_, "Could not pause the previous local importer: " + std::string(exception.what()),
               Property::dailyStatus);
        return;
    }
    assign(dailyEnabled_, false, Property::dailyEnabled);
    assign(dailyRegistered_, false, Property::dailyRegistered);
    assign(dailyStatus_,
           std::string("Daily history imports start overnight. Crypto quotes refresh every 15 minutes. Stocks refresh "
                       "at 10 a.m. and 2 p.m. Eastern, with a smaller alert shortlist checked every 30 minutes during "
                       "U.S. market hours. Dates and coverage vary by asset."),
           Property::dailyStatus);
}

void AppModel::watchBackgroundRefresh() {
    // The version starts at 0 and keeps that value when it cannot be read.
    lastDataVersion_ = 0;
    if (database_) {
        try {
            lastDataVersion_ = database_->dataVersion();
        } catch (...) {
        }
    }
    // The old timer is removed first, so repeated calls never leave two timers running.
    stopBackgroundWatcher();
    backgroundWatcher_ = new QTimer(this);
    backgroundWatcher_->setTimerType(Qt::PreciseTimer);
    backgroundWatcher_->setInterval(environment_.watcherInterval);
    connect(backgroundWatcher_, &QTimer::timeout, this, &AppModel::watcherPass);
    backgroundWatcher_->start();
}

void AppModel::stopBackgroundWatcher() {
    delete backgroundWatcher_;
    backgroundWatcher_ = nullptr;
}

void AppModel::watcherPass() {
    // Without a database the timer is deleted and not restarted.
    if (!database_) {
        stopBackgroundWatcher();
        return;
    }
    // This runs on every tick, even when the reload below is skipped.
    showSavedWatchlist();
    if (syncing_ || watcherPassRunning_) return;
    std::int64_t version = 0;
    try {
        version = database_->dataVersion();
    } catch (...) {
        return;
    }
    // An unchanged version means no process has written since the last reload.
    if (version == lastDataVersion_) return;
    std::shared_ptr<quorla::ImportLease> lease;
    try {
        // The completion captures the lease, so it is held until the reload has been handled.
        lease = std::make_shared<quorla::ImportLease>(database_->url());
    } catch (...) {
        return; // another process imports; a later pass tries again
    }
    watcherPassRunning_ = true;
    auto database = database_;
    // The store's lock may be held by a save waiting for another process's write.
    runInBackground(
        this, [database] { return withoutStablecoins(database->allAssets()); },
        [this, lease, version](Outcome<std::vector<quorla::Asset>>& outcome) {
            // The flag is cleared first, so a failure does not block later passes.
            watcherPassRunning_ = false;
            if (!outcome.ok()) {
                setError(describe(outcome.error()));
                return;
            }
            setSavedAssets(std::move(outcome.get()));
            // The version is recorded only on success. A failed read leaves the old value, and the
            // next tick tries again.
            lastDataVersion_ = version;
            // In demo mode the saved list is updated but not shown.
            if (!demoMode_) {
                setAssets(savedAssets_);
                recompute();
            }
        },
        BackgroundPool::waiting);
}

int AppModel::universeLoaded() const {
    std::set<std::string> saved;
    // Each universe symbol that has a saved asset with the same id is counted once per entry in
    // the universe.
    for (const auto& asset : *savedAssets_) saved.insert(asset.id());
    return static_cast<int>(std::count_if(universe_.symbols.begin(), universe_.symbols.end(),
                                          [&](const quorla::MarketSymbol& symbol) { return saved.contains(symbol.id()); }));
}

std::int64_t AppModel::observationCount() const {
    std::int64_t count = 0;
    for (const auto& asset : *savedAssets_) count += static_cast<std::int64_t>(asset.bars.size());
    return count;
}

std::string AppModel::localDatabaseSize() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(storage() / "history.sqlite", error);
    // A missing file or a read error reports a size of 0.
    return formatFileSize(error ? 0 : static_cast<std::int64_t>(bytes));
}

} // namespace orvanel
