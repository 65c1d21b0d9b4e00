#pragma once

#include "Store/Asset.hpp"
#include "Store/BundledHistoryIdentity.hpp"
#include "Store/SharedHistoryTransfer.hpp"
#include "Support/Date.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

class HistoryStoreDatabase;

// The local SQLite history database. Every public operation holds the store's lock for its whole run;
// the lock is not re-entrant, so public operations never call one another. Failures throw DataError
// with a message for the user; a refused write leaves the saved data as they were.
class HistoryStore {
public:
    // Opens (read-write: creating the folder and file, and migrating) the database at url.
    // A read-only store serves only the reads.
    explicit HistoryStore(std::filesystem::path url, bool readOnly = false);
    ~HistoryStore();
    HistoryStore(HistoryStore&&) noexcept;
    HistoryStore& operator=(HistoryStore&&) noexcept;

    const std::filesystem::path& url() const;

    // Every saved asset without bars, in id order.
    std::vector<Asset> allMetadata() const;
    // Every saved asset with its history, in id order.
    std::vector<Asset> allAssets() const;
    // One saved asset with its history.
    std::optional<Asset> asset(const std::string& id) const;

    // The one writer of histories. With protectHistory, a saved copy from another source (unless this
    // is its corporate-action repair) or one the replacement does not cover is kept and the write refused.
    // A successful write ends archive management and marks the asset personal.
    void replace(const Asset& asset, bool protectHistory);

    // Adds the seed's missing assets and refreshes unmanaged copies of the same download that are
    // older or await a corporate-action repair; personal copies stay. Does nothing while another
    // import holds the lease. Returns the seed assets it could not take, id → reason.
    std::map<std::string, std::string> mergeSeed(const std::filesystem::path& seed);
    // Asset id → archive revision of every asset the shared archive manages.
    std::map<std::string, std::string> sharedRevisions() const;
    // Applies every transfer in one transaction or none; returns the ids left alone because the
    // archive does not own the saved copy or the patch chain cannot be based on it.
    std::vector<std::string> applySharedTransfers(const std::vector<SharedHistoryTransfer>& transfers,
                                                  const BundledHistoryIdentity::Fingerprints& bundledFingerprints);
    std::vector<std::string> applyShared(const std::vector<std::pair<SharedAssetRevision, std::string>>& snapshots,
                                         const BundledHistoryIdentity::Fingerprints& bundledFingerprints);

    // The last import status of one asset.
    void log(const std::string& symbol, const std::string& status, const std::string& message);
    // Books the next provider request slot shared by every process; returns the seconds to wait.
    double reserveRequest(double gap, Date now);
    // Backs off: no request before now + seconds.
    void deferRequests(double seconds, Date now);
    // Changes when another connection commits to the database.
    std::int64_t dataVersion() const;
    // A standalone copy of the database; an existing file there is replaced only by a complete copy.
    void backup(const std::filesystem::path& destination) const;
    // The same copy of the database file `database`, read without being opened for writing: of one that no store
    // could open, also in a folder this process cannot write.
    static void backup(const std::filesystem::path& database, const std::filesystem::path& destination);

private:
    // (id, metadata text) of every saved row, undecoded, so one bad row can be passed over.
    std::vector<std::pair<std::string, std::string>> metadataRows() const;

    // bundled: a seed write, which never touches a personal asset and marks nothing personal.
    void replace(const Asset& asset, bool protectHistory, bool bundled);

    // A Marketstack stock's saved copy and its later, repaired Yahoo download of the same provider symbol.
    static bool isCorporateActionRepair(const Asset& stored, const Asset& replacement);
    // Whether the replacement keeps the saved history: starts no later (a repair may start up to
    // 92 days later), ends no earlier, and has at least 98% (a repair: 95%) as many bars.
    static bool covers(const Asset& replacement, const Asset& stored, bool repair);

    std::unique_ptr<HistoryStoreDatabase> database_;
};

} // namespace quorla
