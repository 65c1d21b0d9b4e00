/*
 * Exercises OnchainModel's feed and per-token detail loads against OnchainBackend, a loopback
 * HTTPS server for the "zerv-onchain" endpoint that can hold replies, or stall them halfway, until
 * released. OnchainFixture builds both fetchers over the backend's client. Its load and loadDetail
 * pass a completion callback and run the event loop until that callback fires. The tests check
 * which failures keep or drop the report and the detail cache, and which requests are skipped as
 * in flight or cached. They also check that cancelled or purged work stores nothing.
 */
#include "Models/OnchainModel.hpp"
#include "ModelTestSupport.hpp"

#include "Acquisition/ZervClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/LoopbackZervClient.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace orvanel {
namespace {

using quorla::Json;

// Overwrites network, address and observedAt in the recorded detail row, so a reply can be made to
// match a given token or a different one.
Json detailRow(const std::string& network, const std::string& address, const std::string& observedAt) {
    Json row = Json::parse(quorla::test::readFile(quorla::test::fixturePath("onchain/detail-solana.json")))["row"];
    row["network"] = network;
    row["address"] = address;
    row["observedAt"] = observedAt;
    return row;
}

// Plays "zerv-onchain" over HTTPS: the feed report, and each token's detail echoed for the asked address.
class OnchainBackend {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    OnchainBackend() : server_(quorla::test::LoopbackServer::Scheme::https) {
        server_.server().Post("/functions/v1/zerv-onchain", [this](const httplib::Request& request,
                                                                   httplib::Response& response) {
            const auto body = Json::parse(request.body);
            std::unique_lock lock(mutex_);
            // A body of exactly {"action":"report","compact":true} is a feed request. Any other
            // body counts as a detail request, whose network and address are read below.
            const bool feed = body == Json{{"action", "report"}, {"compact", true}};
            feed ? ++feedRequests_ : ++detailRequests_;
            // Held replies wait for open_ under the shared mutex. The wait is bounded at 20
            // seconds, so a test that never releases cannot keep a server thread forever.
            if (feed ? holdFeed_ : holdDetails_) released_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
            // The reply is copied under the lock, so setFeed or setDetail on the test thread
            // cannot change it mid-send.
            Reply reply = feed ? feedReply_ : detailReply_;
            // An empty 200 detail reply means echo: the recorded row comes back with the asked
            // network and address, so any token gets a matching detail.
            if (!feed && reply.status == 200 && reply.body.empty())
                reply.body = Json{{"row", detailRow(body.at("network"), body.at("address"), "2026-12-14T11:50:00.250Z")}}.dump();
            response.status = reply.status;
            if (!stall_) {
                response.set_content(reply.body, "application/json");
                return;
            }
            // Half a reply, then nothing until the test lets go.
            response.set_chunked_content_provider("application/json", [this, reply](std::size_t, httplib::DataSink& sink) {
                sink.write(reply.body.data(), reply.body.size() / 2);
                std::unique_lock inner(mutex_);
                ++partialReplies_;
                released_.wait_for(inner, std::chrono::seconds(20), [&] { return open_; });
                sink.done();
                return true;
            });
        });
        server_.start();
    }
    // Releasing in the destructor ends any waits before the members go. server_ is declared last,
    // so it is destroyed first, while the mutex and condition variable its handlers use still
    // exist.
    ~OnchainBackend() { release(); }

    std::shared_ptr<quorla::ZervClient> client() const { return quorla::test::loopbackZervClient(server_); }

    void setFeed(Reply reply) { std::lock_guard lock(mutex_); feedReply_ = std::move(reply); }
    void setDetail(Reply reply) { std::lock_guard lock(mutex_); detailReply_ = std::move(reply); }
    // Replies wait before they start until release().
    void hold(bool feed, bool details) {
        std::lock_guard lock(mutex_);
        holdFeed_ = feed;
        holdDetails_ = details;
        // Clearing open_ makes later held replies wait. release() sets it again and clears every
        // hold and the stall.
        open_ = false;
    }
    // Replies send half their body, then wait until release().
    void stall() {
        std::lock_guard lock(mutex_);
        stall_ = true;
        open_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
            holdFeed_ = holdDetails_ = stall_ = false;
        }
        released_.notify_all();
    }
    int feedRequests() { std::lock_guard lock(mutex_); return feedRequests_; }
    int detailRequests() { std::lock_guard lock(mutex_); return detailRequests_; }
    int partialReplies() { std::lock_guard lock(mutex_); return partialReplies_; }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    // Feed replies start as the recorded nine-row report. The detail reply starts as status 200
    // with an empty body, which the handler treats as echo.
    Reply feedReply_{200, quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"))};
    Reply detailReply_;
    bool holdFeed_ = false, holdDetails_ = false, stall_ = false, open_ = true;
    int feedRequests_ = 0, detailRequests_ = 0, partialReplies_ = 0;
    quorla::test::LoopbackServer server_;
};

struct OnchainFixture {
    OnchainBackend backend;
    OnchainModel model;
    // Both fetchers use the backend's client; backend is declared first, so it is built before
    // them.
    OnchainFeedFetcher feed = onchainFeedFetcher(backend.client());
    OnchainDetailFetcher detail = onchainDetailFetcher(backend.client());

    OnchainFixture() { test::application(); }

    // The model's callback sets done, and waitUntil runs the event loop until it does, failing the
    // test after the 60-second default.
    void load(quorla::CancellationToken token = {}) {
        bool done = false;
        model.load(feed, token, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    void loadDetail(const quorla::OnchainToken& row) {
        bool done = false;
        model.loadDetail(row, detail, {}, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    // Needs a loaded report; at() throws for an index past its rows.
    quorla::OnchainToken row(int index) const { return model.report()->rows.at(static_cast<std::size_t>(index)); }
};

// The id doubles as the address, so an echoed detail matches the token. analyzedAt can be passed
// as nullopt to make a row without a scan time.
quorla::OnchainToken token(const std::string& id, std::optional<std::string> analyzedAt = "2026-12-14T11:00:00Z") {
    quorla::OnchainToken row;
    row.id = id;
    row.network = "solana";
    row.address = id;
    row.observedAt = "2026-12-14T11:50:00.250Z";
    row.analyzedAt = std::move(analyzedAt);
    return row;
}

TEST(OnchainModel, FeedFailuresKeepTheLastReportAndWordTheirText) {
    OnchainFixture f;
    // A null fetcher leaves the model idle, with no report.
    f.model.load(nullptr);
    EXPECT_FALSE(f.model.loading());
    EXPECT_FALSE(f.model.report());

    f.backend.setFeed({500, R"({"error":"boom"})"});
    f.load();
    EXPECT_FALSE(f.model.report());
    // With no earlier report, a failed feed gives kOnchainUnavailableText. The loop below, run
    // with a kept report, gives kOnchainRefreshFailedText and leaves the details in place.
    EXPECT_EQ(f.model.error(), kOnchainUnavailableText);

    f.backend.setFeed({200, quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"))});
    f.load();
    ASSERT_TRUE(f.model.report());
    EXPECT_EQ(f.model.report()->rows.size(), 9u);
    EXPECT_EQ(f.model.error(), std::nullopt);
    EXPECT_FALSE(f.model.loading());

    f.backend.setDetail({500, ""});
    f.loadDetail(f.row(0));
    EXPECT_EQ(f.model.detailError(), kOnchainDetailFailedText);
    // A default Reply is 200 with no body, which the backend echoes, so row 1's detail is stored.
    f.backend.setDetail({});
    f.loadDetail(f.row(1));
    EXPECT_EQ(f.model.details().size(), 1u);

    // 500, a reply that does not decode and one a byte over the client's limit fail the same way.
    for (const auto& reply : {OnchainBackend::Reply{500, R"({"error":"boom"})"}, OnchainBackend::Reply{200, R"({"rows":[]})"},
                              OnchainBackend::Reply{200, std::string(quorla::ZervClient::kLargeReplyLimit + 1, ' ')}}) {
        f.backend.setFeed(reply);
        f.load();
        ASSERT_TRUE(f.model.report());
        EXPECT_EQ(f.model.error(), kOnchainRefreshFailedText);
        EXPECT_EQ(f.model.details().size(), 1u);
    }
    // A successful load clears the feed's error, not the detail's.
    f.backend.setDetail({500, ""});
    f.loadDetail(f.row(2));
    f.backend.setFeed({200, quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"))});
    f.load();
    EXPECT_EQ(f.model.error(), std::nullopt);
    EXPECT_EQ(f.model.detailError(), kOnchainDetailFailedText);
    EXPECT_EQ(f.model.details().size(), 1u);
}

TEST(OnchainModel, RejectedCredentialDropsEverythingTheBackendSent) {
    // Each status gets a fresh fixture, so the backend's replies and the model's cache start over.
    for (const int status : {401, 403}) {
        OnchainFixture f;
        f.load();
        f.loadDetail(f.row(0));
        ASSERT_EQ(f.model.details().size(), 1u);
        f.backend.setFeed({status, R"({"error":"forbidden"})"});
        f.load();
        EXPECT_FALSE(f.model.report()) << status;
        EXPECT_TRUE(f.model.details().empty());
        EXPECT_EQ(f.model.error(), kOnchainUnavailableText);

        // On the detail side the feed error says so too.
        f.backend.setFeed({200, quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"))});
        f.load();
        f.loadDetail(f.row(0));
        f.backend.setDetail({status, R"({"error":"forbidden"})"});
        // A rejected detail request also drops the report and the cached details, sets both errors
        // and leaves nothing pending.
        f.loadDetail(f.row(1));
        EXPECT_FALSE(f.model.report());
        EXPECT_TRUE(f.model.details().empty());
        EXPECT_EQ(f.model.error(), kOnchainUnavailableText);
        EXPECT_EQ(f.model.detailError(), kOnchainDetailFailedText);
        EXPECT_TRUE(f.model.pending().empty());
    }
}

TEST(OnchainModel, RequestsOnlyWhatIsNeitherInFlightNorCached) {
    OnchainFixture f;
    // Both kinds of reply wait until release(), so the first feed and detail loads stay in flight.
    f.backend.hold(true, true);
    bool first = false, second = false;
    f.model.load(f.feed, {}, [&] { first = true; });
    // A second feed load while one is in flight sends no request and calls its callback
    // immediately.
    f.model.load(f.feed, {}, [&] { second = true; });
    EXPECT_TRUE(second); // returned at once
    EXPECT_TRUE(f.model.loading());

    const auto a = token("A"), b = token("B");
    int finished = 0;
    // A is already in flight the second time, so that call completes at once: finished is 1 and
    // only A and B are pending.
    for (const auto* row : {&a, &a, &b}) f.model.loadDetail(*row, f.detail, {}, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.model.pending(), (std::set<std::string>{"A", "B"}));
    f.backend.release();
    ASSERT_TRUE(test::waitUntil([&] { return first && finished == 3; }));
    EXPECT_EQ(f.backend.feedRequests(), 1);
    EXPECT_EQ(f.backend.detailRequests(), 2);
    EXPECT_TRUE(f.model.pending().empty());

    // The cached detail carries the row's times: no request. It is filed under the row's id.
    auto cachedTimes = a;
    // Copying the cached analyzedAt makes the row count as cached.
    cachedTimes.analyzedAt = f.model.details().at("A").analyzedAt;
    f.loadDetail(cachedTimes);
    EXPECT_EQ(f.backend.detailRequests(), 2);
    // A newer scan, or a row without one where the cache has one, asks again.
    auto newer = cachedTimes;
    newer.analyzedAt = "2026-12-14T12:00:00Z";
    f.loadDetail(newer);
    auto unscanned = cachedTimes;
    unscanned.analyzedAt.reset();
    f.loadDetail(unscanned);
    // Two more requests: one for the newer scan time and one for the row without a time.
    EXPECT_EQ(f.backend.detailRequests(), 4);
    f.model.loadDetail(a, nullptr);
    EXPECT_EQ(f.backend.detailRequests(), 4);
}

TEST(OnchainModel, DetailCacheEmptiesBeforeItsHundredAndSecondEntry) {
    OnchainFixture f;
    // 101 distinct ids all fit, and the next new id clears the cache, keeping only itself.
    for (int i = 0; i < 101; ++i) f.loadDetail(token("T" + std::to_string(i)));
    EXPECT_EQ(f.model.details().size(), 101u);
    f.loadDetail(token("T101"));
    EXPECT_EQ(f.model.details().size(), 1u);
    EXPECT_TRUE(f.model.details().contains("T101"));
}

TEST(OnchainModel, CancelledLoadsReportNothing) {
    OnchainFixture f;
    f.load();
    // Both replies below will send half their body and wait, so the model is mid-read when the
    // stops are requested.
    f.backend.stall();
    std::stop_source feedStop, detailStop;
    bool feedDone = false, detailDone = false;
    f.model.load(f.feed, feedStop.get_token(), [&] { feedDone = true; });
    f.model.loadDetail(f.row(0), f.detail, detailStop.get_token(), [&] { detailDone = true; });
    ASSERT_TRUE(test::waitUntil([&] { return f.backend.partialReplies() == 2; }));
    feedStop.request_stop();
    detailStop.request_stop();
    // The callbacks must fire within 10 seconds, well under the backend's 20-second wait. That
    // shows the loads ended because of the stop, not because the backend let go.
    ASSERT_TRUE(test::waitUntil([&] { return feedDone && detailDone; }, 10000));
    EXPECT_FALSE(f.model.loading());
    EXPECT_TRUE(f.model.pending().empty());
    EXPECT_EQ(f.model.error(), std::nullopt);
    EXPECT_EQ(f.model.detailError(), std::nullopt);
    EXPECT_EQ(f.model.report()->rows.size(), 9u);
    EXPECT_TRUE(f.model.details().empty());
}

TEST(OnchainModel, DetailsStartedBeforeAPurgeAreNotStored) {
    OnchainFixture f;
    f.load();
    // Only detail replies wait, so the 403 feed load below completes while the detail request is
    // held.
    f.backend.hold(false, true);
    bool detailDone = false;
    f.model.loadDetail(f.row(0), f.detail, {}, [&] { detailDone = true; });
    ASSERT_TRUE(test::waitUntil([&] { return f.backend.detailRequests() == 1; }));
    f.backend.setFeed({403, R"({"error":"forbidden"})"});
    // The 403 purges the report and details. The detail already in flight then arrives, is not
    // stored and sets no detail error.
    f.load();
    f.backend.release();
    ASSERT_TRUE(test::waitUntil([&] { return detailDone; }));
    EXPECT_TRUE(f.model.details().empty());
    EXPECT_EQ(f.model.detailError(), std::nullopt);
}

TEST(OnchainModel, DetailOfAnotherTokenIsAFailure) {
    OnchainFixture f;
    // The reply names the address "SomeoneElse" while the token asked for is "A", and the model
    // treats that mismatch as a failed detail.
    f.backend.setDetail({200, Json{{"row", detailRow("solana", "SomeoneElse", "2026-12-14T11:50:00Z")}}.dump()});
    f.loadDetail(token("A"));
    EXPECT_TRUE(f.model.details().empty());
    EXPECT_EQ(f.model.detailError(), kOnchainDetailFailedText);
}

} // namespace
} // namespace orvanel
