/*
 * Tests how HistoryStore applies shared archive transfers (full snapshots or patch chains) and how
 * it merges a seed file, each mostly as a table of cases run against a fresh store in a temporary
 * folder. World builds the local state by the same calls real data take: seed merge, personal
 * replace, managed snapshot, or raw SQL for states the API does not make. Each transfer case
 * applies its transfers and checks the DataError text, the returned skipped ids and the full map
 * of recorded revisions. A refused call must leave a SQLite dump of the file unchanged. Seed-merge
 * cases compare the saved bars before and after and require the shared revisions to stay as they
 * were.
 */
#include "ArchiveTestSupport.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/ImportLease.hpp"
#include "Store/SqliteConnection.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quorla {
namespace {

using test::dailyBars;
using test::makeAsset;
using test::releaseOf;
using test::snapshotBody;
using Fingerprints = BundledHistoryIdentity::Fingerprints;
using Transfers = std::vector<SharedHistoryTransfer>;

// The refused scenarios compare DataError::what() with these texts exactly, so any change to the
// store's wording must be copied here.
constexpr const char* kShorten = "A cloud release would shorten saved history. Update canceled.";
constexpr const char* kIdentity = "Cloud update changed the asset identity. Saved history preserved.";

// AAPL: 10 saved days; the archive's release adds an 11th.
const Asset kApple = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 10));
// Same symbol and start day as kApple with one day more, so a snapshot of it lengthens the saved
// history rather than shortening it.
const Asset kAppleNext = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 11));
const Asset kBitcoin = makeAsset(AssetClass::crypto, "BTC", dailyBars("2020-01-01", 10, 7000));

// The asset is taken by value, so the shared constants stay untouched and each call returns its
// own altered copy.
template <class Change>
Asset changed(Asset asset, Change change) {
    change(asset);
    return asset;
}

// The release is derived from the same body the transfer carries, so its digest matches unless a
// test edits the release afterwards.
SharedHistoryTransfer snapshot(const Asset& asset) {
    const std::string body = snapshotBody(asset);
    return SharedHistoryTransfer::snapshot(releaseOf(asset, body), body);
}

// The revision a store should record for an asset is the SHA-256 text of its snapshot body; the
// scenario loop uses this to check that every recorded revision names the history actually saved.
std::string revisionOf(const Asset& asset) { return sha256DigestText(snapshotBody(asset)); }

// A chain of `count` patches from the saved copy at baseRevision to target, each re-sending the new tail.
SharedHistoryTransfer patchChain(const Asset& saved, const std::string& baseRevision, const Asset& target,
                                 std::size_t count, const std::string& finalRevision = "") {
    // Computed once so that the last link can end at the target's revision.
    const auto release = releaseOf(target, snapshotBody(target));
    std::vector<SharedHistoryPatch> chain;
    std::string from = baseRevision;
    for (std::size_t i = 1; i <= count; ++i) {
        // 64 hex digits plus the terminator; with i = 1 the text is 63 zeros and a final "1", a
        // digest-shaped name for an intermediate revision that no real history has.
        char step[65];
        std::snprintf(step, sizeof step, "%064zx", i);
        // Only the last link ends at the release revision, or at finalRevision when one is given,
        // which lets a test make the chain end elsewhere; with count 0 the loop never runs and the
        // chain is empty.
        const std::string to = i < count ? step : finalRevision.empty() ? release.revision : finalRevision;
        chain.push_back(test::makePatch(from, to, target, saved.bars.size()));
        // Each link starts where the previous one ended, so the chain is continuous from
        // baseRevision.
        from = to;
    }
    return SharedHistoryTransfer::patches(release, std::move(chain));
}

// A store in a temp folder, with helpers that bring assets into it by the roads real data take.
struct World {
    // Declared first because file and store are initialized from it; members are built in
    // declaration order.
    test::TempDir dir;
    std::filesystem::path file = dir / "history.sqlite";
    // Opened on the temp file for the whole life of the World; sql() and test dumps reach the same
    // file through separate connections.
    HistoryStore store{file};
    // Passed to every applySharedTransfers call in outcomeMessage; empty unless a setup calls
    // listSavedFingerprint.
    Fingerprints fingerprints;

    // An unmanaged, non-personal copy, as the seed merge leaves it.
    void seedCopy(const Asset& asset) {
        // The counter gives every seed its own file, so repeated seedCopy calls in one World never
        // write into an earlier seed.
        const auto seedFile = dir / ("seed-" + std::to_string(seeds++) + ".sqlite");
        // The temporary store is destroyed at the end of this statement, before the main store
        // merges the file.
        HistoryStore(seedFile).replace(asset, false);
        // mergeSeed returns its refusals; an empty result means the seed row was accepted.
        ASSERT_TRUE(store.mergeSeed(seedFile).empty());
    }
    // Written directly, not through a seed or a transfer, so it has no shared revision; the
    // scenarios treat this as a personal import.
    void personal(const Asset& asset) { store.replace(asset, false); }
    // One snapshot transfer with no fingerprints, which leaves the asset recorded in
    // shared_revisions at revisionOf(asset).
    void managed(const Asset& asset) { ASSERT_TRUE(store.applySharedTransfers({snapshot(asset)}, {}).empty()); }
    void sql(const std::string& statements) const {
        // A separate read-write connection, used to make states the store API does not produce,
        // such as a revision row with no saved asset.
        SqliteConnection::open(file, SQLITE_OPEN_READWRITE).execute(statements);
    }
    void listSavedFingerprint(const std::string& id) {
        // Dereferences the saved asset, so the id must already be in the store; the fingerprint
        // describes the local copy as it is now.
        fingerprints[id].push_back(BundledHistoryIdentity::fingerprint(*store.asset(id)));
    }

private:
    int seeds = 0;
};

// One row of the transfer table; a row that names only name, setup, transfers and error leaves
// skipped and revisions empty.
struct Scenario {
    const char* name;
    // Runs on the fresh World before the transfers are built and before the dump is taken.
    std::function<void(World&)> setup;
    // Gets the World after setup, though every row here builds its transfers from the constants
    // alone.
    std::function<Transfers(World&)> transfers;
    // Refused: the whole call's message. Applied: the skipped ids and the revisions afterwards.
    std::string error;
    std::vector<std::string> skipped;
    // Compared with sharedRevisions() as a whole, so any id not listed must have no record
    // afterwards.
    std::map<std::string, std::string> revisions;
};

// A function-local static, built once on first call; its lambdas capture nothing, so reusing it
// across runs carries no state.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> table = {
        // ---- applied, with skips ----
        {"nothing to apply", [](World&) {}, [](World&) { return Transfers{}; }, "", {}, {}},
        {"new asset is written and recorded", [](World&) {}, [](World&) { return Transfers{snapshot(kApple)}; }, "",
         {}, {{"Stocks:AAPL", revisionOf(kApple)}}},
        {"managed copy moves to a newer snapshot", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "", {}, {{"Stocks:AAPL", revisionOf(kAppleNext)}}},
        {"patch chain of 16 from the recorded revision", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 16)}; }, "", {},
         {{"Stocks:AAPL", revisionOf(kAppleNext)}}},
        {"patch chain of 17 is skipped, the rest applies", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 17), snapshot(kBitcoin)}; },
         "", {"Stocks:AAPL"}, {{"Stocks:AAPL", revisionOf(kApple)}, {"Crypto:BTC", revisionOf(kBitcoin)}}},
        {"empty patch chain is skipped", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 0)}; }, "",
         {"Stocks:AAPL"}, {{"Stocks:AAPL", revisionOf(kApple)}}},
        {"patches without a recorded revision are skipped", [](World& w) { w.seedCopy(kApple); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 1), snapshot(kBitcoin)}; },
         "", {"Stocks:AAPL"}, {{"Crypto:BTC", revisionOf(kBitcoin)}}},
        {"patches without a saved copy are skipped",
         [](World& w) { w.sql("INSERT INTO shared_revisions VALUES('Stocks:AAPL','" + revisionOf(kApple) + "')"); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 1)}; }, "",
         {"Stocks:AAPL"}, {{"Stocks:AAPL", revisionOf(kApple)}}},
        {"personal import without a revision is skipped", [](World& w) { w.personal(kApple); },
         [](World&) { return Transfers{snapshot(kAppleNext), snapshot(kBitcoin)}; }, "", {"Stocks:AAPL"},
         {{"Crypto:BTC", revisionOf(kBitcoin)}}},
        {"personal import with a revision is applied",
         [](World& w) {
             // A personal copy that already has a revision record counts as managed, so a snapshot
             // may replace it.
             w.personal(kApple);
             // The recorded value is not the digest of the saved history, and the snapshot is
             // still applied.
             w.sql("INSERT INTO shared_revisions VALUES('Stocks:AAPL','old')");
         },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "", {}, {{"Stocks:AAPL", revisionOf(kAppleNext)}}},
        {"seed copy with the delivered bars is adopted", [](World& w) { w.seedCopy(kApple); },
         [](World&) { return Transfers{snapshot(changed(kApple, [](Asset& a) { a.name = "Apple"; }))}; }, "", {},
         {{"Stocks:AAPL", revisionOf(changed(kApple, [](Asset& a) { a.name = "Apple"; }))}}},
        {"seed copy with other bars and no fingerprint is skipped", [](World& w) { w.seedCopy(kApple); },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "", {"Stocks:AAPL"}, {}},
        {"seed copy listed among the fingerprints is adopted",
         [](World& w) {
             // The seed copy's bars differ from the 11-day snapshot, so only the listed
             // fingerprint lets the store adopt it.
             w.seedCopy(kApple);
             w.listSavedFingerprint("Stocks:AAPL");
         },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "", {}, {{"Stocks:AAPL", revisionOf(kAppleNext)}}},
        {"copy of another source is skipped without a fingerprint",
         [](World& w) { w.seedCopy(changed(kApple, [](Asset& a) { a.source = "Marketstack"; })); },
         [](World&) { return Transfers{snapshot(kApple)}; }, "", {"Stocks:AAPL"}, {}},
        {"copy of another source listed among the fingerprints is adopted",
         [](World& w) {
             // A copy from another source is adopted only because its fingerprint is listed.
             w.seedCopy(changed(kApple, [](Asset& a) { a.source = "Marketstack"; }));
             w.listSavedFingerprint("Stocks:AAPL");
         },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "", {}, {{"Stocks:AAPL", revisionOf(kAppleNext)}}},

        // ---- refused: nothing of the call is applied ----
        {"one bar fewer than the saved copy", [](World& w) { w.managed(kAppleNext); },
         [](World&) { return Transfers{snapshot(kBitcoin), snapshot(kApple)}; }, kShorten},
        {"release starting a day later",
         [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-02", 20)))}; },
         kShorten},
        {"release ending a day earlier",
         [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(makeAsset(AssetClass::stocks, "AAPL", dailyBars("2019-12-01", 40)))}; },
         kShorten},
        {"currency changed", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(changed(kAppleNext, [](Asset& a) { a.currency = "EUR"; }))}; },
         kIdentity},
        {"provider symbol dropped", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(changed(kAppleNext, [](Asset& a) { a.providerSymbol.reset(); }))}; },
         kIdentity},
        {"provider symbol changed", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{snapshot(changed(kAppleNext, [](Asset& a) { a.providerSymbol = "AAPL.O"; }))}; },
         kIdentity},
        {"two transfers for one asset", [](World&) {},
         [](World&) { return Transfers{snapshot(kApple), snapshot(kBitcoin), snapshot(kApple)}; },
         "Duplicate cloud asset."},
        {"patch chain ending at another revision", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{patchChain(kApple, revisionOf(kApple), kAppleNext, 2, std::string(64, 'e'))}; },
         "Incomplete market-data update."},
        {"patch result that is not the release", [](World& w) { w.managed(kApple); },
         [](World&) {
             // A valid one-link chain, taken apart so that its release can be altered.
             auto transfer = patchChain(kApple, revisionOf(kApple), kAppleNext, 1);
             auto release = transfer.revision();
             // The release now claims 12 observations, so the history the chain produces no longer
             // matches the release it says it ends at.
             release.observations = 12;
             return Transfers{SharedHistoryTransfer::patches(release, *transfer.patchChain())};
         },
         "Market-data metadata does not match the release."},
        {"patch with a wrong digest", [](World& w) { w.managed(kApple); },
         [](World&) {
             // The BTC snapshot is placed first in this row, which shows that a valid transfer
             // earlier in the same call is not written either when a later one fails.
             auto transfer = patchChain(kApple, revisionOf(kApple), kAppleNext, 1);
             auto chain = *transfer.patchChain();
             // Overwriting the first link's digest makes the patch fail its integrity check.
             chain[0].sha256 = std::string(64, '0');
             return Transfers{snapshot(kBitcoin), SharedHistoryTransfer::patches(transfer.revision(), chain)};
         },
         "Market-data update integrity check failed."},
        {"patch based on another revision", [](World& w) { w.managed(kApple); },
         [](World&) { return Transfers{patchChain(kApple, std::string(64, '1'), kAppleNext, 1)}; },
         "Market-data update requires a fresh snapshot."},
        {"snapshot failing its digest", [](World&) {},
         [](World&) {
             // The body is unchanged, but the release's revision is replaced, so the body no
             // longer hashes to it.
             auto release = releaseOf(kApple, snapshotBody(kApple));
             release.revision = std::string(64, 'f');
             return Transfers{snapshot(kBitcoin), SharedHistoryTransfer::snapshot(release, snapshotBody(kApple))};
         },
         "A market-data download failed its integrity check. Your saved history is unchanged."},
        {"revision unreadable for a personal copy",
         [](World& w) {
             // A personal copy, so the store has to read this asset's revision row to decide; the
             // expected text shows the SQLite error passed on as a DataError with a prefix.
             w.personal(kApple);
             // A read that fails while stepping: the row of this asset cannot be evaluated.
             w.sql("CREATE TABLE revision_rows AS SELECT * FROM shared_revisions;"
                   "INSERT INTO revision_rows VALUES('Stocks:AAPL','x');"
                   "DROP TABLE shared_revisions;"
                   "CREATE VIEW shared_revisions AS SELECT asset_id, CASE WHEN asset_id='Stocks:AAPL' "
                   "THEN abs(-9223372036854775807-1) ELSE revision END AS revision FROM revision_rows;");
         },
         [](World&) { return Transfers{snapshot(kAppleNext)}; }, "Local database: integer overflow"},
    };
    return table;
}

// Returns the DataError text, or empty on success; skipped is assigned only when the call returns,
// so it stays empty after a refusal. Any other exception propagates and fails the test.
std::string outcomeMessage(World& world, const Transfers& transfers, std::vector<std::string>& skipped) {
    try {
        skipped = world.store.applySharedTransfers(transfers, world.fingerprints);
    } catch (const DataError& error) {
        return error.what();
    }
    return "";
}

TEST(ApplySharedTransfers, ScenarioTable) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        // A fresh World per row, so no file, store or fingerprint carries over between scenarios.
        World world;
        scenario.setup(world);
        const auto transfers = scenario.transfers(world);
        // Taken after setup and after the transfers are built, so the comparison covers only the
        // apply call.
        const auto before = test::sqliteDump(world.file);
        std::vector<std::string> skipped;
        const auto message = outcomeMessage(world, transfers, skipped);
        EXPECT_EQ(message, scenario.error);
        if (!scenario.error.empty()) {
            EXPECT_EQ(test::sqliteDump(world.file), before) << "a refused update must change nothing";
            // A refused row has nothing skipped or recorded to check.
            continue;
        }
        // Compared in order, so skipped ids must come back in the order of their transfers.
        EXPECT_EQ(skipped, scenario.skipped);
        const auto revisions = world.store.sharedRevisions();
        EXPECT_EQ(revisions, scenario.revisions);
        // Every recorded revision names exactly the history now saved.
        for (const auto& [id, revision] : revisions)
            if (const auto saved = world.store.asset(id)) EXPECT_EQ(revisionOf(*saved), revision) << id;
    }
}

// A personal copy with no revision and a seed copy whose bars differ from the delivered ones are
// both skipped, in input order, and neither has its bars touched.
TEST(ApplySharedTransfers, SkippedHistoriesAndPersonalMarksStayAsTheyWere) {
    World world;
    world.personal(kApple);
    world.seedCopy(kBitcoin);
    // Twelve days on another base, so its bars differ from the saved seed copy, and no fingerprint
    // is listed.
    const auto otherBitcoin = makeAsset(AssetClass::crypto, "BTC", dailyBars("2020-01-01", 12, 8000));
    EXPECT_EQ(world.store.applySharedTransfers({snapshot(kAppleNext), snapshot(otherBitcoin)}, {}),
              (std::vector<std::string>{"Stocks:AAPL", "Crypto:BTC"}));
    EXPECT_EQ(world.store.asset("Stocks:AAPL")->bars, kApple.bars);
    EXPECT_EQ(world.store.asset("Crypto:BTC")->bars, kBitcoin.bars);

    // A personal copy the archive manages is updated and stays personal: a later seed cannot touch it.
    world.sql("INSERT INTO shared_revisions VALUES('Stocks:AAPL','old')");
    // The second entry point, taking release and body pairs instead of transfers; the revision
    // record inserted just before lets it update the personal copy.
    EXPECT_TRUE(world.store.applyShared({{releaseOf(kAppleNext, snapshotBody(kAppleNext)), snapshotBody(kAppleNext)}}, {})
                    .empty());
    // Read-only, to check the personal mark in the table itself rather than through the store.
    SqliteConnection raw = SqliteConnection::open(world.file, SQLITE_OPEN_READONLY);
    auto personal = raw.prepare("SELECT count(*) FROM personal_assets WHERE asset_id='Stocks:AAPL'");
    ASSERT_TRUE(personal.step());
    // A count of exactly one: the mark is kept and not written a second time.
    EXPECT_EQ(personal.columnInt64(0), 1);
}

// ---- seed merge ----

const Date kEarlier = test::day("2024-01-01");
// Later than kEarlier, so a seed fetched at kLater counts as the newer download.
const Date kLater = test::day("2024-06-01");

Asset fetched(Asset asset, Date when) {
    asset.fetchedAt = when;
    return asset;
}

// Each call opens a store at the path and writes into it; calling it again on the same file adds
// rows, as the bad-rows test does. The store closes on return.
std::filesystem::path writeSeed(const std::filesystem::path& file, const std::vector<Asset>& assets) {
    HistoryStore seed(file);
    for (const auto& asset : assets) seed.replace(asset, false);
    return file;
}

// A local history of 100 days from 2020-01-01 and seed histories measured against it.
const Asset kLocal = fetched(makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 100)), kEarlier);

// The seed's 100-day history with `dropped` days taken out of its middle.
Asset seedCovering(std::size_t dropped, Date when = kLater) {
    // Same 100 days as kLocal but on another base, so its bars differ from the local ones in
    // value.
    Asset seed = fetched(makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 100, 200)), when);
    // Removes indices 10 to 10 + dropped - 1; with dropped = 3 this leaves 97 of the 100 local
    // days, which the table expects to be refused, while 98 are taken.
    seed.bars.erase(seed.bars.begin() + 10, seed.bars.begin() + 10 + static_cast<std::ptrdiff_t>(dropped));
    return seed;
}

// Gives the asset another source and adjustment text, for the cases where the local copy and the
// seed come from different sources.
Asset marketstack(Asset asset) {
    asset.source = "Marketstack";
    asset.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    return asset;
}

// count days from first, fetched later than kLocal, with an adjustment text that marks a
// corporate-action repair.
Asset repairOf(std::size_t count, const char* first) {
    Asset repair = fetched(makeAsset(AssetClass::stocks, "AAPL", dailyBars(first, static_cast<int>(count), 300)), kLater);
    repair.adjustment = "Yahoo adjusted close \u00b7 corporate-action repair 2026-09-17";
    return repair;
}

// taken tells whether the seed's bars are expected to replace the local ones.
struct SeedCase {
    const char* name;
    std::function<void(World&)> local;
    Asset seed;
    bool taken;
};

TEST(MergeSeed, DecisionTable) {
    // Thresholds the rows pin: 98 of 100 bars taken, 97 refused; a repair starting 92 days after
    // the local start with 95 bars is taken, one starting 93 days after is refused.
    const SeedCase cases[] = {
        {"missing locally", [](World&) {}, seedCovering(0), true},
        {"older download of the same instrument", [](World& w) { w.seedCopy(kLocal); }, seedCovering(0), true},
        {"seed lacking 2% of the bars", [](World& w) { w.seedCopy(kLocal); }, seedCovering(2), true},
        {"seed lacking 3% of the bars", [](World& w) { w.seedCopy(kLocal); }, seedCovering(3), false},
        {"seed fetched at the same time", [](World& w) { w.seedCopy(kLocal); }, seedCovering(0, kEarlier), false},
        {"local copy without a fetch time",
         [](World& w) { w.seedCopy(changed(kLocal, [](Asset& a) { a.fetchedAt.reset(); })); }, seedCovering(0),
         false},
        {"other provider symbol",
         [](World& w) { w.seedCopy(changed(kLocal, [](Asset& a) { a.providerSymbol = "AAPL.O"; })); },
         seedCovering(0), false},
        {"personal copy", [](World& w) { w.personal(kLocal); }, seedCovering(0), false},
        {"managed copy", [](World& w) { w.managed(changed(kLocal, [](Asset& a) { a.fetchedAt.reset(); })); },
         seedCovering(0), false},
        {"local copy of another source", [](World& w) { w.seedCopy(marketstack(kLocal)); },
         changed(seedCovering(0), [](Asset& a) { a.source = "Stooq"; }), false},
        {"corporate-action repair starting 92 days later with 95% of the bars",
         [](World& w) { w.seedCopy(marketstack(kLocal)); }, repairOf(95, "2020-04-02"), true},
        {"corporate-action repair starting 93 days later",
         [](World& w) { w.seedCopy(marketstack(kLocal)); }, repairOf(100, "2020-04-03"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.local(world);
        // Empty when there is no local copy; it is only dereferenced when taken is false, so every
        // row without a local copy must expect the seed to be taken.
        const auto before = world.store.asset("Stocks:AAPL");
        const auto revisionsBefore = world.store.sharedRevisions();
        // Each World has its own folder, so the fixed seed name is never shared between rows.
        EXPECT_TRUE(world.store.mergeSeed(writeSeed(world.dir / "seed.sqlite", {c.seed})).empty());
        const auto after = world.store.asset("Stocks:AAPL");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->bars, c.taken ? c.seed.bars : before->bars);
        // A seed merge never records or removes shared revisions, whether or not it takes the
        // seed.
        EXPECT_EQ(world.store.sharedRevisions(), revisionsBefore);
    }
}

// A seed path that names the store's own file through "." is ignored before any lease is taken,
// and a merge while another ImportLease is held changes nothing.
TEST(MergeSeed, LeavesTheStoreAloneForItsOwnFileOrABusyLease) {
    World world;
    world.personal(kApple);
    const auto before = test::sqliteDump(world.file);
    EXPECT_TRUE(world.store.mergeSeed(world.dir / "." / "history.sqlite").empty());
    EXPECT_FALSE(std::filesystem::exists(world.dir / "history.sqlite.import-lock")) << "returned before the lease";

    const auto seed = writeSeed(world.dir / "seed.sqlite", {kBitcoin});
    {
        // Held in this scope only; its destructor runs before the merge below, which is then free
        // to proceed.
        ImportLease elsewhere(world.file);
        EXPECT_TRUE(world.store.mergeSeed(seed).empty());
        EXPECT_EQ(test::sqliteDump(world.file), before);
    }
    // The result is not checked here; what matters is that the seed asset is now in the store.
    world.store.mergeSeed(seed);
    EXPECT_TRUE(world.store.asset(kBitcoin.id()));
}

// Bad seed rows are reported by id and skipped while the good rows still merge and a personal copy
// stays as it was.
TEST(MergeSeed, BadSeedRowsAreReportedAndTheRestMerges) {
    World world;
    world.personal(kApple);
    // AAPL in the seed meets the personal copy and is expected to be passed over without appearing
    // among the refusals.
    const auto seedFile = writeSeed(world.dir / "seed.sqlite", {kBitcoin, seedCovering(0)});
    const auto gold = makeAsset(AssetClass::commodities, "GC", dailyBars("2020-01-01", 5));
    const auto euro = makeAsset(AssetClass::indexes, "SX5E", dailyBars("2020-01-01", 5));
    // Adds two more assets to the same seed file.
    writeSeed(seedFile, {gold, euro});
    SqliteConnection::open(seedFile, SQLITE_OPEN_READWRITE)
        .execute("DELETE FROM daily_prices WHERE asset_id='Commodities:GC' AND day>18262;"  // one bar left
                 "UPDATE assets SET metadata='{\"symbol\":' WHERE id='Indexes:SX5E';");

    const auto refused = world.store.mergeSeed(seedFile);
    // Exactly two refusals; for SX5E only its presence is checked, not the message.
    EXPECT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused.count("Indexes:SX5E"), 1u);
    EXPECT_EQ(refused.at("Commodities:GC"), "At least two observations are required.");
    EXPECT_TRUE(world.store.asset(kBitcoin.id()));
    EXPECT_EQ(world.store.asset(kApple.id())->bars, kApple.bars) << "the personal copy stays";
    // The refused asset is not written in part.
    EXPECT_FALSE(world.store.asset(gold.id()));
}

} // namespace
} // namespace quorla
