#pragma once

#include "Store/SharedAssetRevision.hpp"
#include "Store/SharedHistoryPatch.hpp"
#include "Support/Cancellation.hpp"
#include "Support/Json.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorla {
class HistoryStore;
class ZervClient;
} // namespace quorla

namespace orvanel {

// The archive's current release of every asset (reply of the manifest request).
struct Manifest {
    std::int64_t version = 0;
    std::vector<quorla::SharedAssetRevision> assets;

    // Throws "Invalid market-data catalog." unless version 1 with 1 to 10,000 distinct assets.
    void check() const;
};
void from_json(const quorla::Json& json, Manifest& manifest);

// One reply to a download request: a snapshot address or a patch chain per requested asset.
struct DownloadList {
    struct Download {
        std::string id;
        std::string revision;
        std::int64_t bytes = 0;
        std::optional<std::string> url;
        std::optional<std::vector<quorla::SharedHistoryPatch>> patches;
    };
    std::vector<Download> downloads;

    // Throws the backend client's invalid-response error unless the list answers exactly this batch.
    void check(const std::vector<quorla::SharedAssetRevision>& batch) const;
};
void from_json(const quorla::Json& json, DownloadList& list);
void from_json(const quorla::Json& json, DownloadList::Download& download);

// The text of a coverage note code: the table's text, or nothing for an unknown code.
std::optional<std::string> coverageNoteText(const std::string& code);

// What one sync run found and applied.
struct SharedSyncOutcome {
    std::vector<quorla::SharedAssetRevision> manifest;
    std::size_t changed = 0;
    std::vector<std::string> skipped;
    // The saved assets (stablecoins dropped) when the run reloaded them.
    std::optional<std::vector<quorla::Asset>> reloaded;
};

struct SharedSyncOptions {
    std::size_t batchSize = 25;
    std::size_t parallelDownloads = 4;
};

// Runs the network and database part of one shared-history sync on the calling thread: manifest,
// change list, batches of downloads verified into a temporary folder, one all-or-nothing store call
// and, when something may have changed, the reload. progress gets the "Downloading shared history"
// line; hasSavedAssets says whether the workspace already holds saved histories.
SharedSyncOutcome runSharedSync(quorla::ZervClient& client, quorla::HistoryStore& store, bool hasSavedAssets,
                                const std::function<void(std::string)>& progress, quorla::CancellationToken stop,
                                const SharedSyncOptions& options = {});

} // namespace orvanel
