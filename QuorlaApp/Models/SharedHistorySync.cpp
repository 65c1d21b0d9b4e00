/*
 * Brings the local history store up to date with the backend's shared catalog. runSharedSync
 * fetches and checks a manifest, then picks non-stablecoin entries whose revision differs from the
 * saved one. For these it asks the backend for downloads in batches, keeping patch chains in
 * memory and downloading full snapshots into a temporary folder in parallel groups. After all
 * batches it builds one transfer per changed entry, applies them together, and reloads the assets
 * unless nothing was taken in. JSON errors in a reply become an invalid-response network error.
 */
#include "Models/SharedHistorySync.hpp"

#include "Models/SaveFile.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Acquisition/ZervNetworkError.hpp"
#include "Store/BundledHistoryIdentity.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/JsonInteger.hpp"
#include "Store/SharedHistoryTransfer.hpp"
#include "Store/StablecoinPolicy.hpp"

#include <QUrl>
#include <QUuid>

#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace orvanel {
namespace {

// The run's download folder, removed on every way out.
class TemporaryFolder {
public:
    // A fresh UUID in the name gives each run its own folder; create_directories throws if the
    // folder cannot be made.
    TemporaryFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("zerv-sync-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString())) {
        std::filesystem::create_directories(path_);
    }
    // The error_code overload keeps the destructor from throwing, including while an exception
    // unwinds the run.
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // Not copyable, so only one object ever removes the folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads the whole file as bytes; a file that cannot be opened throws DataError with its path.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw quorla::DataError::invalid("Could not read " + file.string());
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Ids take the form label:symbol. An id with no colon, or an empty label or symbol, is never
// treated as a stablecoin, so it is kept.
bool isStablecoinEntry(const std::string& assetID) {
    const auto colon = assetID.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == assetID.size()) return false;
    // A label that names no category counts as Stocks, which is never excluded.
    const auto category =
        quorla::fromRawValue<quorla::AssetClass>(assetID.substr(0, colon)).value_or(quorla::AssetClass::stocks);
    return quorla::StablecoinPolicy::excludes(category, assetID.substr(colon + 1), std::nullopt);
}

void throwIfStopped(const quorla::CancellationToken& stop) {
    if (stop.stop_requested()) throw quorla::CancellationError();
}

} // namespace

// Accepts only version 1 with 1 to 10,000 entries. Duplicate ids shrink the set below the entry
// count and are rejected.
void Manifest::check() const {
    std::set<std::string> ids;
    for (const auto& entry : assets) ids.insert(entry.assetID);
    if (version != 1 || assets.empty() || assets.size() > 10'000 || ids.size() != assets.size())
        throw quorla::DataError::invalid("Invalid market-data catalog.");
}

// Missing or mistyped fields throw Json exceptions, which runSharedSync turns into an
// invalid-response error.
void from_json(const quorla::Json& json, Manifest& manifest) {
    manifest.version = quorla::requiredInteger(json, "version");
    manifest.assets = json.at("assets").get<std::vector<quorla::SharedAssetRevision>>();
}

void from_json(const quorla::Json& json, DownloadList::Download& download) {
    download.id = json.at("id").get<std::string>();
    download.revision = json.at("revision").get<std::string>();
    download.bytes = quorla::requiredInteger(json, "bytes");
    download.url = quorla::getOptional<std::string>(json, "url");
    // The url must parse in strict mode and carry a scheme. A bad one throws a Json type_error so
    // that it takes the same invalid-response path as other reply errors.
    if (download.url) {
        const QUrl url(QString::fromStdString(*download.url), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            throw quorla::Json::type_error::create(302, "url is not a valid address", &json);
    }
    download.patches = quorla::getOptional<std::vector<quorla::SharedHistoryPatch>>(json, "patches");
}

void from_json(const quorla::Json& json, DownloadList& list) {
    list.downloads = json.at("downloads").get<std::vector<DownloadList::Download>>();
}

// Requires exactly one download per requested id: equal counts and no duplicate answers. Each
// download must repeat the requested revision and byte count. It must carry either a chain of 1 to
// 16 patches with no url, or a url.
void DownloadList::check(const std::vector<quorla::SharedAssetRevision>& batch) const {
    std::map<std::string, const quorla::SharedAssetRevision*> requested;
    for (const auto& entry : batch) requested[entry.assetID] = &entry;
    std::set<std::string> answered;
    for (const auto& download : downloads) answered.insert(download.id);
    if (downloads.size() != batch.size() || answered.size() != requested.size())
        throw quorla::ZervNetworkError::invalidResponse();
    for (const auto& download : downloads) {
        const auto found = requested.find(download.id);
        if (found == requested.end() || download.revision != found->second->revision ||
            download.bytes != found->second->bytes)
            throw quorla::ZervNetworkError::invalidResponse();
        if (download.patches) {
            if (download.patches->empty() || download.patches->size() > 16 || download.url)
                throw quorla::ZervNetworkError::invalidResponse();
        } else if (!download.url) {
            throw quorla::ZervNetworkError::invalidResponse();
        }
    }
}

// Returns nullopt for any code not in the table.
std::optional<std::string> coverageNoteText(const std::string& code) {
    static const std::map<std::string, std::string> texts{
        {"stock_overlap_missing", "More overlapping prices are needed before this history can update."},
        {"stock_raw_overlap_changed", "The providers disagree on recent prices. The prior history is preserved."},
        {"stock_adjustment_review", "A price adjustment is being reviewed."},
        {"stock_corporate_action_review", "A split or dividend adjustment is being reviewed."},
        {"stock_action_fields_missing", "The provider has not supplied complete split and dividend data."},
        {"stock_action_revision", "The provider revised a dividend or split. This history is held for validation."},
        {"stock_gap_backfill_required", "Missing sessions must be backfilled before this history can update."},
        {"crypto_history_basis_review", "Historical Yahoo closes are preserved. Their daily timestamps differ from "
                                        "CoinGecko\u2019s midnight snapshots."},
        {"daily_provider_not_configured", "Historical archive; a daily provider is not connected for this instrument."},
        {"reference_snapshot_missing", "A daily provider update is pending; saved history is preserved."},
        {"reference_import_stale", "The daily provider has not supplied a recent verified update."},
        {"reference_overlap_changed", "A provider correction is being reviewed before extending this history."},
        {"reference_overlap_missing", "More overlapping daily observations are needed before this history can update."},
        {"reference_full_history_incomplete",
         "The provider returned incomplete replacement history; saved data is preserved."},
        {"reference_identity_mismatch", "The provider identity or price basis needs review; saved history is preserved."},
        {"reference_backfill_gap", "Missing daily sessions need backfilling before this history can update."},
        {"storage_operation_failed", "A temporary data-delivery issue is being retried."},
        {"provider_history_stale", "The latest required market session is missing. Automatic retries are active."},
        {"morning_session_missing", "The 7 a.m. Eastern freshness check found a missing market session. Automatic "
                                    "retries are active."},
    };
    const auto found = texts.find(code);
    if (found == texts.end()) return std::nullopt;
    return found->second;
}

SharedSyncOutcome runSharedSync(quorla::ZervClient& client, quorla::HistoryStore& store, bool hasSavedAssets,
                                const std::function<void(std::string)>& progress, quorla::CancellationToken stop,
                                const SharedSyncOptions& options) {
    SharedSyncOutcome outcome;
    // Any stop request reaches the client here, before anything is parsed.
    const auto manifestReply =
        client.request("zerv-device", quorla::Json{{"action", "manifest"}, {"catalogVersion", 2}}, std::nullopt, stop);
    Manifest manifest;
    try {
        manifest = quorla::Json::parse(manifestReply).get<Manifest>();
    } catch (const quorla::Json::exception&) {
        throw quorla::ZervNetworkError::invalidResponse();
    }
    // Runs outside the try, so an invalid manifest throws DataError rather than a network error.
    manifest.check();
    outcome.manifest = manifest.assets;

    // An entry counts as changed when its id has no saved revision or a different one. Stablecoin
    // entries are skipped before the comparison.
    const auto local = store.sharedRevisions();
    std::vector<quorla::SharedAssetRevision> changed;
    for (const auto& entry : manifest.assets) {
        if (isStablecoinEntry(entry.assetID)) continue;
        const auto saved = local.find(entry.assetID);
        if (saved == local.end() || saved->second != entry.revision) changed.push_back(entry);
    }
    outcome.changed = changed.size();

    // The folder must outlive every batch, because snapshots are read back only after the loop. It
    // is removed on both success and failure.
    TemporaryFolder folder;
    std::map<std::string, std::vector<quorla::SharedHistoryPatch>> patchesByRevision;
    std::size_t completed = 0;
    // Walks the changed entries in slices of batchSize: 250 changed with a batch size of 100 gives
    // batches of 100, 100 and 50.
    for (std::size_t start = 0; start < changed.size(); start += options.batchSize) {
        const std::vector<quorla::SharedAssetRevision> batch(
            changed.begin() + static_cast<std::ptrdiff_t>(start),
            changed.begin() + static_cast<std::ptrdiff_t>(std::min(changed.size(), start + options.batchSize)));
        quorla::Json request{{"action", "download"}, {"assets", quorla::Json::array()}};
        for (const auto& entry : batch) {
            const auto saved = local.find(entry.assetID);
            // baseRevision carries the saved revision, or an empty string for an asset not yet
            // saved.
            request["assets"].push_back({{"id", entry.assetID},
                                         {"revision", entry.revision},
                                         {"baseRevision", saved == local.end() ? std::string() : saved->second}});
        }
        DownloadList list;
        try {
            list = quorla::Json::parse(client.request("zerv-device", request, std::nullopt, stop)).get<DownloadList>();
        } catch (const quorla::Json::exception&) {
            throw quorla::ZervNetworkError::invalidResponse();
        }
        list.check(batch);

        std::vector<std::pair<DownloadList::Download, quorla::SharedAssetRevision>> snapshots;
        for (const auto& download : list.downloads) {
            throwIfStopped(stop);
            // check() has already required every download id to be in this batch, so the search
            // always finds an entry.
            const auto& entry = *std::find_if(batch.begin(), batch.end(),
                                              [&](const auto& candidate) { return candidate.assetID == download.id; });
            // Patch chains are kept by revision and matched to their entry again when the
            // transfers are built.
            if (download.patches)
                patchesByRevision[download.revision] = *download.patches;
            else
                snapshots.emplace_back(download, entry);
        }

        std::size_t fetched = 0;
        // Snapshots download in groups of parallelDownloads: ten snapshots in groups of four run
        // as 4, 4 and 2.
        for (std::size_t group = 0; group < snapshots.size(); group += options.parallelDownloads) {
            const std::size_t end = std::min(snapshots.size(), group + options.parallelDownloads);
            std::vector<std::future<void>> tasks;
            for (std::size_t i = group; i < end; ++i) {
                // The tasks capture the locals by reference. Each one is joined below before the
                // group ends, so those references stay valid.
                tasks.push_back(std::async(std::launch::async, [&, i] {
                    const auto& [download, entry] = snapshots[i];
                    const auto body = client.download(*download.url, static_cast<std::size_t>(download.bytes), stop);
                    entry.decodeHistory(body); // size, digest and contents, before the file takes its name
                    saveFile(folder.path() / entry.revision, body);
                }));
            }
            // Every task is joined before any failure is rethrown. Only the first failure is kept,
            // so no thread outlives the data it reads.
            std::exception_ptr failure;
            for (auto& task : tasks) {
                try {
                    task.get();
                } catch (...) {
                    if (!failure) failure = std::current_exception();
                }
            }
            if (failure) std::rethrow_exception(failure);
            // Progress adds this batch's fetched snapshots to the downloads finished in earlier
            // batches. With 100 done before and 8 fetched now out of 250, it shows 108/250.
            // Patches are counted only when their batch ends.
            fetched = end;
            progress("Downloading shared history: " + std::to_string(completed + fetched) + "/" +
                     std::to_string(changed.size()) + "\u2026");
        }
        completed += list.downloads.size();
    }

    // Transfers follow the manifest order. An entry uses its patch chain when one was received,
    // and otherwise the snapshot file saved under its revision.
    std::vector<quorla::SharedHistoryTransfer> transfers;
    for (const auto& entry : changed) {
        if (const auto chain = patchesByRevision.find(entry.revision); chain != patchesByRevision.end())
            transfers.push_back(quorla::SharedHistoryTransfer::patches(entry, chain->second));
        else
            transfers.push_back(quorla::SharedHistoryTransfer::snapshot(entry, readFile(folder.path() / entry.revision)));
    }
    outcome.skipped = store.applySharedTransfers(transfers, quorla::BundledHistoryIdentity::bundled());

    // The reload is skipped when every change was skipped and saved assets already exist. With
    // nothing changed this holds as well, and `reloaded` stays empty.
    if (outcome.skipped.size() >= changed.size() && hasSavedAssets) return outcome;
    auto assets = store.allAssets();
    // Stablecoins are dropped from the reloaded list as well as from the sync.
    std::erase_if(assets, [](const quorla::Asset& asset) { return asset.isStablecoin(); });
    outcome.reloaded = std::move(assets);
    return outcome;
}

} // namespace orvanel
