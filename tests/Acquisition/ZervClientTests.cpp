#include "Acquisition/ZervClient.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace quorla;
using test::LoopbackServer;

namespace {

struct Reply {
    int status = 200;
    std::string body;
    std::string location;
};

// Plays the backend's functions and its signed storage over HTTPS on 127.0.0.1.
class Backend {
public:
    Backend() {
        server_.server().Post(R"(/functions/v1/([a-z-]+))", [this](const httplib::Request& request,
                                                                    httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++requests;
            lastFunction = request.matches[1];
            lastAuthorization = request.get_header_value("Authorization");
            lastContentType = request.get_header_value("Content-Type");
            lastBody = request.body;
            lastDevice = request.get_header_value("X-Orvanel-Device");
            if (stall) std::this_thread::sleep_for(std::chrono::seconds(2));
            answer(reply, response);
        });
        server_.server().Get(R"(/storage/v1/object/sign/.*)", [this](const httplib::Request& request,
                                                                    httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++requests;
            answer(reply, response);
        });
        server_.server().Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            ++redirectTargetHits;
            response.set_content("{\"error\":\"followed\"}", "application/json");
        });
        server_.start();
    }

    std::string url(const std::string& path = "") const { return server_.url(path); }

    ZervClient client(const std::filesystem::path& temporary = {}) const {
        auto http = std::make_shared<CurlHttpClient>(CurlHttpClient::Options{LoopbackServer::certificateFile()});
        return ZervClient({url(), temporary}, std::move(http));
    }

    Reply reply;
    std::atomic<int> requests{0};
    std::atomic<int> redirectTargetHits{0};
    std::atomic<bool> stall{false};
    std::string lastFunction, lastAuthorization, lastContentType, lastBody, lastDevice;

private:
    void answer(const Reply& planned, httplib::Response& response) const {
        response.status = planned.status;
        if (!planned.location.empty()) response.set_header("Location", url(planned.location));
        response.set_content(planned.body, "application/json");
    }

    LoopbackServer server_{LoopbackServer::Scheme::https};
    std::mutex mutex_;
};

// Runs `call` and returns the ZervNetworkError it throws (a failure when it throws nothing or something else).
ZervNetworkError caught(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZervNetworkError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
    }
    ADD_FAILURE() << "no error";
    return ZervNetworkError::rejected("none", 0);
}

} // namespace

TEST(ZervClient, PostsJsonWithTheBearerCredential) {
    Backend backend;
    auto client = backend.client();
    client.setCredential("sb_publishable_stored");
    backend.reply = {200, R"({"quotes":[]})"};

    EXPECT_EQ(client.request("zerv-quotes", {{"action", "report"}}), R"({"quotes":[]})");
    EXPECT_EQ(backend.lastFunction, "zerv-quotes");
    EXPECT_EQ(backend.lastAuthorization, "Bearer sb_publishable_stored");
    EXPECT_EQ(backend.lastContentType, "application/json");
    EXPECT_EQ(Json::parse(backend.lastBody), (Json{{"action", "report"}}));

    client.request("zerv-alerts", Json::object(), std::string("given"));
    EXPECT_EQ(backend.lastAuthorization, "Bearer given");
    EXPECT_EQ(backend.lastDevice, "");

    // A caller's own header goes along with the client's.
    client.request("zerv-alerts", Json::object(), std::nullopt, {}, {{"X-Orvanel-Device", "abc"}});
    EXPECT_EQ(backend.lastDevice, "abc");
    EXPECT_EQ(backend.lastAuthorization, "Bearer sb_publishable_stored");
    EXPECT_EQ(backend.lastContentType, "application/json");
}

TEST(ZervClient, AStopEndsARunningRequest) {
    Backend backend;
    auto client = backend.client();
    client.setCredential("key");
    backend.stall = true;
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client.request("zerv-alerts", Json::object(), std::nullopt, stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

TEST(ZervClient, WithoutCredentialNothingIsSent) {
    Backend backend;
    auto client = backend.client();
    const auto error = caught([&] { client.request("zerv-quotes", Json::object()); });
    EXPECT_EQ(error.kind(), ZervNetworkError::Kind::rejected);
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(backend.requests, 0);
}

TEST(ZervClient, ReplyLimitsAreCheckedBeforeTheStatus) {
    struct Case {
        const char* function;
        int status;
        std::size_t bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"zerv-quotes", 200, 2'000'000, true},  {"zerv-quotes", 200, 2'000'001, false},
        {"zerv-alerts", 200, 2'000'001, false}, {"zerv-onchain", 200, 8'388'608, true},
        {"zerv-onchain", 200, 8'388'609, false}, {"zerv-device", 200, 8'388'608, true},
        {"zerv-device", 200, 8'388'609, false}, {"zerv-quotes", 500, 2'000'001, false},
    };
    Backend backend;
    auto client = backend.client();
    client.setCredential("key");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.status) + " " + std::to_string(c.bytes));
        backend.reply = {c.status, std::string(c.bytes, 'x')};
        if (c.accepted) {
            EXPECT_EQ(client.request(c.function, Json::object()).size(), c.bytes);
        } else {
            EXPECT_EQ(caught([&] { client.request(c.function, Json::object()); }).kind(),
                      ZervNetworkError::Kind::invalidResponse);
        }
    }
}

TEST(ZervClient, RejectionsCarryTheBackendCodeAndStatus) {
    struct Case {
        Reply reply;
        const char* code;
        int status;
    };
    const Case cases[] = {
        {{403, R"({"error":"data_not_published"})"}, "data_not_published", 403},
        {{403, R"({"error":42})"}, "request_failed", 403},
        {{500, "<html>busy</html>"}, "request_failed", 500},
        {{400, R"(["error"])"}, "request_failed", 400},
        {{201, R"({"ok":true})"}, "request_failed", 201},
        {{302, R"({"error":"moved"})", "/elsewhere"}, "moved", 302},
    };
    Backend backend;
    auto client = backend.client();
    client.setCredential("key");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body);
        backend.reply = c.reply;
        const auto error = caught([&] { client.request("zerv-device", Json::object()); });
        EXPECT_EQ(error.kind(), ZervNetworkError::Kind::rejected);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.status(), c.status);
    }
    EXPECT_EQ(backend.redirectTargetHits, 0);
}

TEST(ZervClient, DownloadsOnlySignedObjectsOfTheBackend) {
    Backend backend;
    test::TempDir temporary;
    auto client = backend.client(temporary.path());
    const std::string object = "/storage/v1/object/sign/zerv-history/Stocks%3AAAPL.json?token=abc";
    const auto base = backend.url();
    const auto elsewhere = "https://localhost:" + base.substr(base.rfind(':') + 1);
    for (const auto& url : {"http" + base.substr(5) + object, elsewhere + object,
                            "https://user@" + base.substr(8) + object,
                            "https://user:secret@" + base.substr(8) + object,
                            base + "/storage/v1/object/sign/other-bucket/x.json?token=abc",
                            base + "/storage/v1/object/sign/zerv-history/../other-bucket/x.json", std::string("not a url")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(caught([&] { client.download(url, 10); }).kind(), ZervNetworkError::Kind::invalidResponse);
    }
    EXPECT_EQ(caught([&] { client.download(base + object, 8'388'609); }).kind(),
              ZervNetworkError::Kind::invalidResponse);
    EXPECT_EQ(backend.requests, 0);
}

TEST(ZervClient, DownloadNeedsStatus200AndTheExactSize) {
    Backend backend;
    test::TempDir temporary;
    auto client = backend.client(temporary.path());
    const auto url = backend.url("/storage/v1/object/sign/zerv-history/Crypto%3ABTC.json?token=signed");
    const std::string object(4096, 'b');

    backend.reply = {200, object};
    EXPECT_EQ(client.download(url, object.size()), object);
    for (const std::size_t expected : {object.size() + 1, object.size() - 1}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(caught([&] { client.download(url, expected); }).kind(), ZervNetworkError::Kind::invalidResponse);
    }
    backend.reply = {404, std::string(4096, 'n')};
    EXPECT_EQ(caught([&] { client.download(url, 4096); }).kind(), ZervNetworkError::Kind::invalidResponse);
    backend.reply = {302, std::string(4096, 'r'), "/elsewhere"};
    EXPECT_EQ(caught([&] { client.download(url, 4096); }).kind(), ZervNetworkError::Kind::invalidResponse);
    EXPECT_EQ(backend.redirectTargetHits, 0);

    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}
