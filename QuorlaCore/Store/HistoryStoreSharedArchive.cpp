/*
 * Merges history into this store from two outside sources: another store file used as a seed, and
 * cloud archive releases delivered either as full snapshots or as patch chains. The
 * shared_revisions table maps an asset id to the archive revision last written for it; an id
 * listed there counts as managed, so seed merging leaves it alone and the archive may always
 * overwrite it. Cloud transfers are applied under the database lock inside one immediate
 * transaction, so any throw ends the whole batch, while assets the archive may not touch are
 * returned as skipped ids. Seed merging instead confines each failure to its row and returns the
 * failures keyed by row id.
 */
#include "Store/HistoryStore.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStoreDatabase.hpp"
#include "Store/ImportLease.hpp"

#include <limits>
#include <set>

namespace quorla {
namespace {

// Upper bound on patches applied in one chain; a chain of 17 makes chainedAsset return nothing, so
// that transfer is skipped rather than patched.
constexpr std::size_t kMaximumPatches = 16;

// Whether a seed copy may refresh the local one: a corporate-action repair, or a later download of
// the same Yahoo instrument.
bool isNewerSameDownload(const Asset& local, const Asset& seed) {
    // A missing seed date counts as the oldest and a missing local date as the newest, so a
    // missing date on either side never lets the seed win: with no local date the test is seed >
    // max, which is false.
    constexpr Date distantPast{-std::numeric_limits<double>::max()};
    constexpr Date distantFuture{std::numeric_limits<double>::max()};
    return local.source == "Yahoo Finance" && seed.source == local.source &&
           seed.providerSymbol == local.providerSymbol &&
           seed.fetchedAt.value_or(distantPast) > local.fetchedAt.value_or(distantFuture);
}

// The archive revision recorded for the asset. A failed read is an error, never "not managed".
std::optional<std::string> recordedRevision(const HistoryStoreDatabase& database, const std::string& id) {
    auto statement = database.connection.prepare("SELECT revision FROM shared_revisions WHERE asset_id=?");
    statement.bindText(1, id);
    // No row means the asset is not managed by the archive.
    if (!statement.step()) return std::nullopt;
    return statement.columnText(0);
}

// The saved copy carried forward through the patch chain, or nothing when the chain cannot be based
// on it (no recorded revision, no saved copy, no patches or too many).
std::optional<Asset> chainedAsset(const HistoryStoreDatabase& database, const SharedAssetRevision& release,
                                  const SharedHistoryTransfer::PatchChain& chain) {
    const auto base = recordedRevision(database, release.assetID);
    if (!base) return std::nullopt;
    auto saved = database.readAsset(release.assetID);
    if (!saved || chain.empty() || chain.size() > kMaximumPatches) return std::nullopt;
    // The asset travels with the revision it is at, and each patch maps that pair to the next one,
    // so the revision follows the chain step by step.
    std::pair<Asset, std::string> current{std::move(*saved), *base};
    for (const auto& patch : chain) current = patch.applying(current.first, current.second);
    // The chain must end exactly at the released revision; this throw aborts the whole
    // applySharedTransfers batch, not just this asset.
    if (current.second != release.revision) throw DataError::invalid("Incomplete market-data update.");
    release.validate(current.first);
    return std::move(current.first);
}

// Whether the archive may overwrite the saved copy: what it manages, an untouched seed history,
// or the very bars it is delivering. Personal histories only when the archive manages them.
bool archiveOwns(const Asset& saved, const Asset& delivered, bool personal, bool managed,
                 const BundledHistoryIdentity::Fingerprints& fingerprints) {
    // The order matters: a managed asset is owned even when it is personal.
    if (managed) return true;
    if (personal) return false;
    if (BundledHistoryIdentity::matches(saved, fingerprints)) return true;
    // Equal source and bars means the write changes no history, only what surrounds it.
    return saved.source == delivered.source && saved.bars == delivered.bars;
}

// Throws unless the delivered copy keeps currency and provider symbol and covers the saved bars:
// it must start no later, end no earlier and hold at least as many bars. Saved bars from 2020-01
// to 2024-06 against a delivery starting 2020-02 throw; an empty saved history throws too.
void guardAgainstSaved(const Asset& saved, const Asset& delivered) {
    if (saved.currency != delivered.currency || saved.providerSymbol != delivered.providerSymbol)
        throw DataError::invalid("Cloud update changed the asset identity. Saved history preserved.");
    if (saved.bars.empty() || delivered.bars.front().date > saved.bars.front().date ||
        delivered.bars.back().date < saved.bars.back().date || delivered.bars.size() < saved.bars.size())
        throw DataError::invalid("A cloud release would shorten saved history. Update canceled.");
}

} // namespace

// Every archive-managed asset id with its recorded revision, read under the store lock.
std::map<std::string, std::string> HistoryStore::sharedRevisions() const {
    std::lock_guard lock(database_->lock);
    auto rows = database_->connection.prepare("SELECT asset_id,revision FROM shared_revisions");
    std::map<std::string, std::string> revisions;
    while (rows.step()) revisions[rows.columnText(0)] = rows.columnText(1);
    return revisions;
}

// Metadata is returned as undecoded text, sorted by id, so that a caller can decode each row
// separately and report a bad row by its id.
std::vector<std::pair<std::string, std::string>> HistoryStore::metadataRows() const {
    std::lock_guard lock(database_->lock);
    auto rows = database_->connection.prepare("SELECT id,metadata FROM assets ORDER BY id");
    std::vector<std::pair<std::string, std::string>> result;
    while (rows.step()) result.emplace_back(rows.columnText(0), rows.columnText(1));
    return result;
}

std::map<std::string, std::string> HistoryStore::mergeSeed(const std::filesystem::path& seedURL) {
    std::map<std::string, std::string> refused;
    // Merging a store into itself does nothing and refuses nothing.
    if (standardizedStorePath(seedURL) == standardizedStorePath(url())) return refused;
    // While another import holds the lease, the merge returns at once with nothing refused;
    // otherwise the lease stays held until the function returns.
    std::optional<ImportLease> lease;
    try {
        lease.emplace(url());
    } catch (const ImportLeaseError&) {
        return refused;
    }
    const HistoryStore seed(seedURL, true);
    std::map<std::string, Asset> local;
    // Local metadata indexed by asset id, for the per-row checks below.
    for (auto& metadata : allMetadata()) local.emplace(metadata.id(), std::move(metadata));
    const auto revisions = sharedRevisions();

    for (const auto& [rowID, metadataText] : seed.metadataRows()) {
        // A bad seed row or a refused seed history costs that asset only.
        try {
            const Asset metadata = HistoryStoreDatabase::decodeMetadata(metadataText);
            const auto id = metadata.id();
            // An asset the archive manages is never taken from the seed.
            if (revisions.count(id)) continue;
            const auto found = local.find(id);
            const Asset* saved = found == local.end() ? nullptr : &found->second;
            // An asset already saved locally is replaced only by a corporate-action repair or a
            // newer download of the same instrument.
            if (saved && !isCorporateActionRepair(*saved, metadata) && !isNewerSameDownload(*saved, metadata)) continue;
            const auto seedAsset = seed.asset(id);
            if (!seedAsset) continue;
            if (!saved) {
                replace(*seedAsset, false, true);
                continue;
            }
            // Metadata exists but the full asset may not; in that case the seed copy is written.
            const auto full = asset(id);
            if (!full) {
                replace(*seedAsset, true, true);
                continue;
            }
            // A saved asset with no bars is left as it is.
            if (full->bars.empty()) continue;
            if (covers(*seedAsset, *full, isCorporateActionRepair(*full, *seedAsset))) replace(*seedAsset, true, true);
        } catch (const DataError& error) {
            // Failures are keyed by row id because decoding can fail before the asset id is known.
            refused[rowID] = error.what();
        } catch (const Json::exception& error) {
            refused[rowID] = error.what();
        }
    }
    return refused;
}

std::vector<std::string> HistoryStore::applySharedTransfers(const std::vector<SharedHistoryTransfer>& transfers,
                                                            const BundledHistoryIdentity::Fingerprints& fingerprints) {
    auto& database = *database_;
    std::lock_guard lock(database.lock);
    return database.connection.inImmediateTransaction([&] {
        std::vector<std::string> skipped;
        std::set<std::string> seen;
        for (const auto& transfer : transfers) {
            const SharedAssetRevision& release = transfer.revision();
            std::optional<Asset> delivered;
            // A patch chain builds on the saved copy and its recorded revision; without them the
            // asset is skipped.
            if (const auto* chain = transfer.patchChain()) {
                delivered = chainedAsset(database, release, *chain);
                if (!delivered) {
                    skipped.push_back(release.assetID);
                    continue;
                }
            } else {
                delivered = release.decodeHistory(*transfer.snapshotBody());
            }

            const auto id = delivered->id();
            // Two transfers for the same asset in one batch throw.
            if (!seen.insert(id).second) throw DataError::invalid("Duplicate cloud asset.");
            // Ownership is decided before this transfer writes its own revision row.
            const bool managed = recordedRevision(database, id).has_value();
            if (const auto saved = database.readAsset(id)) {
                if (!archiveOwns(*saved, *delivered, database.isPersonal(id), managed, fingerprints)) {
                    skipped.push_back(id);
                    continue;
                }
                guardAgainstSaved(*saved, *delivered);
            }
            database.writeAsset(*delivered);
            // Upsert of the released revision, which marks the asset as managed from now on.
            auto record = database.connection.prepare(
                "INSERT INTO shared_revisions VALUES(?,?) ON CONFLICT(asset_id) DO UPDATE SET revision=excluded.revision");
            record.bindText(1, id);
            record.bindText(2, release.revision);
            record.stepDone();
        }
        return skipped;
    });
}

// Wraps each full snapshot in a transfer and applies them all as one batch.
std::vector<std::string> HistoryStore::applyShared(
    const std::vector<std::pair<SharedAssetRevision, std::string>>& snapshots,
    const BundledHistoryIdentity::Fingerprints& fingerprints) {
    std::vector<SharedHistoryTransfer> transfers;
    transfers.reserve(snapshots.size());
    for (const auto& [release, body] : snapshots) transfers.push_back(SharedHistoryTransfer::snapshot(release, body));
    return applySharedTransfers(transfers, fingerprints);
}

} // namespace quorla
