#pragma once

#include "Store/Asset.hpp"

#include <filesystem>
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

private:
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
