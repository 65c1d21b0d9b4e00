/*
 * Drives shared-history sync end to end. Each test publishes archived assets to a loopback
 * backend, starts an AppModel over a temporary folder, runs one sync and waits for it to finish.
 * It then checks the daily status text, the error lines, the saved assets and the database on
 * disk. SyncFixture fixes the order: the backend exists before the temporary directory is
 * redirected, start must run before sync, and the listener collects each daily-status change. The
 * last tests cover manifest and download-list validation and the quote store's row replacement and
 * sixty-second spacing.
 */
#include "Models/AppModel.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/SharedHistorySync.hpp"
#include "ModelTestSupport.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Support/CurlHttpClient.hpp"
#include "Store/ArchiveTestSupport.hpp"
#include "support/LoopbackBackend.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::Json;

using FakeBackend = quorla::test::LoopbackBackend;

// Builds a stocks asset with the given number of daily bars, starting from a fixed day.
quorla::Asset archived(const std::string& symbol, int bars = 3) {
    return quorla::test::makeAsset(AssetClass::stocks, symbol, quorla::test::dailyBars("2024-01-01", bars));
}

// Points the system temporary directory into the test's own folder, so counting leftovers sees only this run.
class PrivateTemporaryDirectory {
public:
    // The previous TMPDIR value is saved before the override so the destructor can put it back.
    // The folder is created first so the redirected temporary path exists.
    explicit PrivateTemporaryDirectory(const std::filesystem::path& folder) {
        if (const char* value = std::getenv("TMPDIR")) previous_ = value;
        std::filesystem::create_directories(folder);
        setenv("TMPDIR", folder.c_str(), 1);
    }
    // Puts back the saved value, or removes TMPDIR if none was set, so later tests see the
    // original environment.
    ~PrivateTemporaryDirectory() {
        if (previous_) setenv("TMPDIR", previous_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> previous_;
};

// Counts the entries in the current temporary directory whose names start with zerv-sync-. While
// the redirect is active, that directory is this test's own folder.
int leftoverSyncFolders() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (entry.path().filename().string().rfind("zerv-sync-", 0) == 0) ++count;
    return count;
}

// Members are built in declaration order and destroyed in reverse. So the model is destroyed
// before TMPDIR is restored, and root is removed last.
struct SyncFixture {
    quorla::test::TempDir root;
    // Made first: the test certificate it shares with later tests must not live in this test's folder.
    FakeBackend backend;
    PrivateTemporaryDirectory temporary{root / "tmp"};
    std::unique_ptr<AppModel> model;
    std::vector<std::string> statuses;

    // Saved assets are written to the database before the model exists, so they load at startup.
    // The listener is connected only after startup finishes, so statuses holds only changes made
    // by later syncs.
    void start(const std::vector<quorla::Asset>& saved = {}) {
        if (!saved.empty()) test::writeDatabase(root / "data/history.sqlite", saved);
        model = std::make_unique<AppModel>(test::testEnvironment(root));
        ASSERT_TRUE(test::waitUntil([&] { return model->startupFinished(); }));
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Property property) {
            if (property == AppModel::Property::dailyStatus) statuses.push_back(model->dailyStatus());
        });
    }
    // start must have run first, because model is dereferenced here. The wait ends when
    // sharedSyncing clears, whether the sync succeeded or failed.
    void sync() {
        model->syncSharedData(backend.client());
        ASSERT_TRUE(test::waitUntil([&] { return !model->sharedSyncing(); }));
    }
};

TEST(SharedSync, SnapshotsArriveInGroupsOfFourAndLeaveDemoMode) {
    SyncFixture f;
    // Nine snapshots arrive in groups of four, so progress is reported after 4, after 8 and at the
    // final 9.
    for (int i = 0; i < 9; ++i) f.backend.publish(archived("S" + std::to_string(i)));
    f.start();
    // Before any sync, the model with no saved history is in demo mode; a successful sync must end
    // that.
    ASSERT_TRUE(f.model->demoMode());
    f.sync();
    std::vector<std::string> progress;
    for (const auto& status : f.statuses)
        if (status.rfind("Downloading shared history: ", 0) == 0) progress.push_back(status);
    EXPECT_EQ(progress, (std::vector<std::string>{"Downloading shared history: 4/9\u2026",
                                                   "Downloading shared history: 8/9\u2026",
                                                   "Downloading shared history: 9/9\u2026"}));
    EXPECT_NE(f.model->dailyStatus().find(" \u00b7 9 updated."), std::string::npos) << f.model->dailyStatus();
    EXPECT_FALSE(f.model->demoMode());
    EXPECT_EQ(f.model->savedAssets().size(), 9u);
    EXPECT_GE(f.backend.quoteRequests, 1);
    // Zero leftover folders means the successful sync removed every folder it created under the
    // temporary directory.
    EXPECT_EQ(leftoverSyncFolders(), 0);
}

TEST(SharedSync, ChangedAssetsAreRequestedInBatchesOf25) {
    SyncFixture f;
    // 26 changed assets split into one full batch of 25 and a remainder of 1.
    for (int i = 0; i < 26; ++i) f.backend.publish(archived("B" + std::to_string(i)));
    f.start();
    f.sync();
    EXPECT_EQ(f.backend.downloadBatchSizes, (std::vector<std::size_t>{25, 1}));
    EXPECT_NE(f.model->dailyStatus().find(" \u00b7 26 updated."), std::string::npos);

    // A second run finds every revision in place and asks for nothing.
    f.backend.downloadBatchSizes.clear();
    f.sync();
    // Each download request records its batch size, so an empty list means the second sync made no
    // download request.
    EXPECT_TRUE(f.backend.downloadBatchSizes.empty());
    EXPECT_NE(f.model->dailyStatus().find(" \u00b7 0 updated."), std::string::npos);
}

TEST(SharedSync, ABadDigestChangesNothing) {
    SyncFixture f;
    f.backend.publish(archived("GOOD"));
    // Publishing with true gives this asset a mismatched digest. One bad asset among good ones
    // must leave the database exactly as it was, including the local MINE history.
    f.backend.publish(archived("BAD"), true);
    f.start({archived("MINE")});
    // The dump is taken before the sync so the comparison below covers every row, not just the bad
    // asset.
    const auto before = quorla::test::databaseDump(f.root / "data/history.sqlite");
    const int foldersBefore = leftoverSyncFolders();
    f.sync();
    EXPECT_EQ(f.model->dailyStatus(),
              "Shared update could not complete. Saved history is intact; the app will retry while open.");
    EXPECT_EQ(quorla::test::databaseDump(f.root / "data/history.sqlite"), before);
    // Compared with the count taken before the sync, so only folders left by this sync would show
    // up.
    EXPECT_EQ(leftoverSyncFolders(), foldersBefore);
    EXPECT_EQ(f.model->status().rfind("Shared data update failed ", 0), 0u) << f.model->status();
}

TEST(SharedSync, AnUnreachableBackendIsReportedInTheStatusLine) {
    SyncFixture f;
    f.start({archived("MINE")});
    // The sync starts only once startup work is idle, so the status checked below comes from the
    // sync alone.
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->busy(); }));
    // Nothing listens on port 1.
    auto http = std::make_shared<quorla::CurlHttpClient>(
        quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
    auto client = std::make_shared<quorla::ZervClient>(quorla::ZervClient::Options{"https://127.0.0.1:1", {}}, http);
    // A credential is set so the client goes as far as attempting the connection.
    client->setCredential("sb_publishable_test");
    f.model->syncSharedData(client);
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->sharedSyncing(); }));
    EXPECT_EQ(f.model->dailyStatus(),
              "Shared update could not complete. Saved history is intact; the app will retry while open.");
    const auto& status = f.model->status();
    EXPECT_EQ(status.rfind("Shared data update failed ", 0), 0u) << status;
    EXPECT_NE(status.find("127.0.0.1"), std::string::npos) << status; // why: the connection was refused
    EXPECT_NE(status.find(". Saved history is intact; the app will retry while open."), std::string::npos) << status;
    // No doubled full stop means the error text and the appended retry sentence are joined by
    // exactly one period.
    EXPECT_EQ(status.find(".."), std::string::npos) << status;
    // The failed sync leaves the one saved asset in place.
    EXPECT_EQ(f.model->savedAssets().size(), 1u);

    // A scan that ends later leaves the failure in place; an update that succeeds ends it.
    const std::string failure = status;
    // Recompute runs a scan, and the failure text must still be the status when that scan ends.
    f.model->recompute();
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->busy(); }));
    EXPECT_EQ(f.model->status(), failure);
    f.backend.publish(archived("SHARED"));
    f.sync();
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->busy(); }));
    // After a successful sync the failure is replaced by the ordinary scan summary. The two assets
    // are MINE plus SHARED.
    EXPECT_EQ(f.model->status(), "2 assets \u00b7 scan complete");
}

TEST(SharedSync, PersonalHistoriesArePreservedAndReported) {
    SyncFixture f;
    // All five are published with 4 bars, while P3 and P4 are saved locally with 2. So their local
    // histories differ from the shared copies and must be kept.
    for (int i = 0; i < 5; ++i) f.backend.publish(archived("P" + std::to_string(i), 4));
    // A known note code becomes a readable error line. An unknown code appears as is in the errors
    // and as a review message in sharedDataNotes.
    f.backend.releases[0].entry.freshnessNote = "stock_overlap_missing";
    f.backend.releases[1].entry.freshnessNote = "mystery_code";
    // Two of the five are the user's own imports.
    f.start({archived("P3", 2), archived("P4", 2)});
    f.sync();
    // Only P0, P1 and P2 count as updated. The two noted assets give the coverage count of 2, and
    // the two preserved histories come last in the errors.
    EXPECT_NE(f.model->dailyStatus().find(" \u00b7 3 updated."), std::string::npos) << f.model->dailyStatus();
    EXPECT_NE(f.model->dailyStatus().find(" 2 assets have provider coverage notes."), std::string::npos);
    const auto& errors = f.model->dailyErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Stocks:P0: More overlapping prices are needed before this history can update.");
    EXPECT_EQ(errors[1], "Stocks:P1: mystery_code");
    EXPECT_EQ(errors[2], "Preserved 2 existing local histories; cloud data does not overwrite personal imports.");
    EXPECT_EQ(f.model->sharedDataNotes().at("Stocks:P1"), "Provider history is being reviewed.");
    EXPECT_EQ(f.model->sharedDataNotes().at("Stocks:P4").rfind("This local history differs", 0), 0u);
}

TEST(SharedSync, UnpublishedReleaseHasItsOwnStatus) {
    SyncFixture f;
    // The manifest request fails with this error code, which gets its own daily status instead of
    // the generic failure text.
    f.backend.manifestError = "data_not_published";
    f.start();
    f.sync();
    EXPECT_EQ(f.model->dailyStatus(), "The shared data release is being prepared. Your saved history is intact.");
    // The status line is the daily status followed by " Checked ", so this case is not reported as
    // a failure.
    EXPECT_EQ(f.model->status().rfind(f.model->dailyStatus() + " Checked ", 0), 0u) << f.model->status();
}

TEST(SharedSyncRecords, ManifestAndDownloadListChecks) {
    const auto entry = [](const std::string& id) {
        quorla::SharedAssetRevision revision;
        revision.assetID = id;
        revision.revision = std::string(64, 'a');
        revision.bytes = 10;
        return revision;
    };
    // A manifest passes with first field 1 and unique asset ids. It is refused with 2 there, with
    // no assets, with a repeated id, or with more than 10,000 assets; exactly 10,000 passes.
    Manifest manifest{1, {entry("Stocks:A")}};
    EXPECT_NO_THROW(manifest.check());
    for (const auto& bad : {Manifest{2, {entry("Stocks:A")}}, Manifest{1, {}}, Manifest{1, {entry("Stocks:A"), entry("Stocks:A")}}})
        EXPECT_THROW(bad.check(), quorla::DataError);
    Manifest large{1, {}};
    for (int i = 0; i < 10'000; ++i) large.assets.push_back(entry("Stocks:" + std::to_string(i)));
    EXPECT_NO_THROW(large.check());
    large.assets.push_back(entry("Stocks:extra"));
    EXPECT_THROW(large.check(), quorla::DataError);

    const std::vector<quorla::SharedAssetRevision> batch{entry("Stocks:A"), entry("Stocks:B")};
    const auto patch = Json{{"body", "{}"}, {"sha256", std::string(64, 'b')}};
    const auto download = [&](const std::string& id, Json extra) {
        Json json{{"id", id}, {"revision", std::string(64, 'a')}, {"bytes", 10}};
        json.update(extra);
        return json;
    };
    const Json url{{"url", "https://h/storage/v1/object/sign/zerv-history/x?token=1"}};
    const Json patches{{"patches", Json::array({patch})}, {"url", nullptr}};
    // Downloads may come back in a different order from the batch. Each entry carries either a
    // signed url, or a non-empty patch list with a null url.
    const Json reordered{{"downloads", {download("Stocks:B", url), download("Stocks:A", patches)}}};
    EXPECT_NO_THROW(reordered.get<DownloadList>().check(batch));
    Json seventeen = Json::array();
    for (int i = 0; i < 17; ++i) seventeen.push_back(patch);
    // In order, these are refused for: a batch member missing, an id outside the batch, seventeen
    // patches, an empty patch list, patches together with a url, neither patches nor a url, and a
    // byte count of 11 against the requested 10.
    const std::vector<Json> refused{
        Json{{"downloads", Json::array({download("Stocks:A", url)})}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:C", url)}}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:B", {{"patches", seventeen}})}}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:B", {{"patches", Json::array()}})}}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:B", {{"patches", Json::array({patch})}, {"url", "https://h/x"}})}}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:B", Json::object())}}},
        Json{{"downloads", {download("Stocks:A", url), download("Stocks:B", {{"url", "https://h/x"}, {"bytes", 11}})}}},
    };
    for (const auto& reply : refused) EXPECT_ANY_THROW(reply.get<DownloadList>().check(batch)) << reply.dump();
}

TEST(MarketQuoteStore, ReportsReplaceRowsAndFailuresKeepThem) {
    test::application();
    MarketQuoteStore store;
    // Two quotes for the same id leave one row holding the later price.
    store.apply(R"({"quotes":[{"asset_id":"Crypto:BTC-USD","price":1,"currency":"USD","quoted_at":"2026-01-01T00:00:00Z","source":"X"},
                             {"asset_id":"Crypto:BTC-USD","price":2,"currency":"USD","quoted_at":"2026-01-01T00:00:00Z","source":"X"}]})");
    ASSERT_EQ(store.rows().size(), 1u);
    EXPECT_EQ(store.rows().at("Crypto:BTC-USD").price, 2);
    // A quote without quoted_at, or a reply without a quotes key, throws and leaves the existing
    // row in place. An empty quotes array clears every row.
    EXPECT_ANY_THROW(store.apply(R"({"quotes":[{"asset_id":"A","price":1,"currency":"USD","source":"X"}]})"));
    EXPECT_ANY_THROW(store.apply(R"({"rows":[]})"));
    EXPECT_EQ(store.rows().size(), 1u);
    store.apply(R"({"quotes":[]})");
    EXPECT_TRUE(store.rows().empty());
}

TEST(MarketQuoteStore, RequestsAreSpacedSixtySeconds) {
    test::application();
    FakeBackend backend;
    auto now = std::chrono::steady_clock::now();
    // The injected clock returns now, so moving now forward decides whether a refresh may send a
    // request.
    MarketQuoteStore store(nullptr, [&] { return now; });
    const auto client = backend.client();
    store.refresh(client);
    // A refresh while the first is still loading sends nothing.
    store.refresh(client); // in flight
    ASSERT_TRUE(test::waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(backend.quoteRequests, 1);
    EXPECT_FALSE(store.error());
    now += std::chrono::seconds(59);
    // At 59 seconds the refresh is skipped without even starting to load. At 60 seconds it sends
    // the second request.
    store.refresh(client);
    EXPECT_FALSE(store.loading());
    now += std::chrono::seconds(1);
    store.refresh(client);
    ASSERT_TRUE(test::waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(backend.quoteRequests, 2);
}

} // namespace
} // namespace orvanel
