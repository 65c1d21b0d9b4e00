/*
 * Tests CurlHttpClient against a local httplib server (LoopbackServer) over HTTP and HTTPS:
 * request headers and no cookie memory, method and body, an exact byte limit for both send and
 * download, redirect handling, refusal of addresses and untrusted certificates, idle timeouts and
 * cancellation through std::stop_token, and transport errors that do not echo the URL. Each test
 * registers its handlers on server.server() before start(), then sends requests built by get().
 * Gate lets a handler stall until the test releases it.
 */
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorla {
namespace {

using test::LoopbackServer;

// Holds a handler back until the test lets it go (or a few seconds pass), to stall a reply.
class Gate {
public:
    // Waits at most five seconds and returns either way, so a handler thread cannot hang the
    // server if open() is never called.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    }
    // The flag is set under the lock and the waiters are woken after it is released.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Releases a handler still waiting when the Gate goes away.
    ~Gate() { open(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Trusts the loopback server's certificate through caFile; a default CurlHttpClient does not,
// which the certificate test relies on.
CurlHttpClient trustingClient() { return CurlHttpClient({.caFile = LoopbackServer::certificateFile()}); }

// Default limit 1 << 20 = 1,048,576 bytes.
HttpRequest get(const std::string& url, std::size_t maximumBytes = 1 << 20) {
    HttpRequest request;
    request.url = url;
    request.maximumBytes = maximumBytes;
    return request;
}

TEST(HttpClient, TalksHttpsWithHeadersAndKeepsNoCookies) {
    LoopbackServer server(LoopbackServer::Scheme::https);
    std::vector<std::string> cookies;
    std::string userAgent, accept;
    server.server().Get("/page", [&](const httplib::Request& request, httplib::Response& response) {
        cookies.push_back(request.get_header_value("Cookie"));
        userAgent = request.get_header_value("User-Agent");
        accept = request.get_header_value("Accept");
        response.set_header("Set-Cookie", "session=abc; Path=/");
        response.set_header("Retry-After", "120");
        response.set_content("{\"ok\":true}", "application/json");
    });
    server.start();

    auto client = trustingClient();
    auto request = get(server.url("/page?x=1"));
    request.headers = {{"User-Agent", "OrvanelLumet/1.4 personal-market-research"}, {"Accept", "application/json"}};
    // Two sends on one client: the Set-Cookie from the first reply must not come back on the
    // second, so both recorded Cookie values are empty.
    const auto first = client.send(request);
    const auto second = client.send(request);

    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "{\"ok\":true}");
    // Looked up with a lowercase name, so header lookup ignores case; a header that is absent
    // gives an empty result.
    EXPECT_EQ(first.header("retry-after"), "120");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_FALSE(first.header("X-Missing"));
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(userAgent, "OrvanelLumet/1.4 personal-market-research");
    EXPECT_EQ(accept, "application/json");
    EXPECT_EQ(cookies, (std::vector<std::string>{"", ""}));
}

TEST(HttpClient, SendsMethodAndBody) {
    LoopbackServer server;
    std::string method, body, contentType;
    auto record = [&](const httplib::Request& request, httplib::Response& response) {
        method = request.method;
        body = request.body;
        contentType = request.get_header_value("Content-Type");
        // A 201 shows that the reply came from this handler.
        response.status = 201;
    };
    server.server().Post("/functions/v1/zerv-quotes", record);
    server.server().Patch("/rest", record);
    server.start();

    CurlHttpClient client;
    auto request = get(server.url("/functions/v1/zerv-quotes"));
    request.method = "POST";
    request.body = R"({"action":"report"})";
    request.headers = {{"Content-Type", "application/json"}};
    EXPECT_EQ(client.send(request).status, 201);
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(body, R"({"action":"report"})");
    EXPECT_EQ(contentType, "application/json");

    request.url = server.url("/rest");
    request.method = "PATCH";
    request.body = "[]";
    EXPECT_EQ(client.send(request).status, 201);
    EXPECT_EQ(method, "PATCH");
    EXPECT_EQ(body, "[]");
}

TEST(HttpClient, EnforcesTheExactByteLimitInMemoryAndOnDisk) {
    LoopbackServer server;
    server.server().Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::string(std::stoul(request.matches[1]), 'x'), "application/octet-stream");
    });
    server.start();
    CurlHttpClient client;
    test::TempDir directory;
    // Accepted sizes are 0 and exactly this limit; one byte more is already refused.
    const std::size_t limit = 2'000'000;

    const struct {
        std::size_t size;
        bool accepted;
    } cases[] = {{0, true}, {limit, true}, {limit + 1, false}, {limit + 500'000, false}};
    for (const auto& c : cases) {
        const auto request = get(server.url("/bytes/" + std::to_string(c.size)), limit);
        // The same path for every case; the accepted cases run first, so the file already exists
        // when a refused download runs, and it must then leave no file at the path.
        const auto file = directory / "object.bin";
        if (c.accepted) {
            EXPECT_EQ(client.send(request).body.size(), c.size);
            // A download writes the bytes to the file and returns an empty body.
            EXPECT_EQ(client.download(request, file).body, "");
            EXPECT_EQ(std::filesystem::file_size(file), c.size);
        } else {
            try {
                client.send(request);
                ADD_FAILURE() << c.size << " bytes were accepted";
            } catch (const HttpError& error) {
                EXPECT_EQ(error.kind(), HttpError::Kind::tooLarge) << c.size;
            }
            EXPECT_THROW(client.download(request, file), HttpError);
            EXPECT_FALSE(std::filesystem::exists(file)) << c.size;
        }
    }
}

TEST(HttpClient, FollowsOrRefusesRedirects) {
    LoopbackServer server;
    server.server().Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", server.url("/target"));
    });
    server.server().Get("/target", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("arrived", "text/plain");
    });
    server.start();
    CurlHttpClient client;

    auto request = get(server.url("/moved"));
    const auto followed = client.send(request);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");

    // With redirects refused, the 302 itself is returned with its Location header and the target
    // handler is never reached.
    request.refuseRedirects = true;
    const auto refused = client.send(request);
    EXPECT_EQ(refused.status, 302);
    EXPECT_EQ(refused.header("Location"), server.url("/target"));
}

TEST(HttpClient, RefusesPlainHttpBeyondLoopbackAndUntrustedCertificates) {
    CurlHttpClient client;
    // Plain HTTP to a remote host, plain HTTP to the name localhost, another scheme and unparsable
    // text must all be refused as refusedAddress.
    for (const char* url : {"http://example.com/x", "http://localhost:1/x", "ftp://127.0.0.1/x", "not a url"}) {
        try {
            client.send(get(url));
            ADD_FAILURE() << url;
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::refusedAddress) << url;
        }
    }

    LoopbackServer server(LoopbackServer::Scheme::https);
    server.server().Get("/x", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret", "text/plain");
    });
    server.start();
    // The default client has no caFile, so it must reject the test server's certificate as a
    // transport error.
    try {
        client.send(get(server.url("/x")));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::transport);
    }
}

TEST(HttpClient, TimesOutAndCancelsAStalledReply) {
    Gate gate;
    LoopbackServer server;
    server.server().Get("/stall", [&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        response.set_content("late", "text/plain");
    });
    server.start();
    CurlHttpClient client;

    auto request = get(server.url("/stall"));
    // One second without data while the handler waits on the gate gives timedOut.
    request.idleTimeout = 1;
    try {
        client.send(request);
        ADD_FAILURE() << "a stalled reply did not time out";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timedOut);
    }

    std::stop_source stop;
    // A long idle timeout, so the failure within four seconds can only come from the stop
    // requested after 200 ms.
    request.idleTimeout = 30;
    // The jthread is joined when it leaves scope at the end of the test.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client.send(request, stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));

    std::stop_source stopped;
    // A token already stopped before the call must also throw CancellationError.
    stopped.request_stop();
    EXPECT_THROW(client.send(request, stopped.get_token()), CancellationError);
    // Releases the stalled handler; the server is declared after the gate, so it is destroyed
    // first, and this call lets it finish its handler.
    gate.open();
}

TEST(HttpClient, TransportErrorsNeverRepeatTheAddress) {
    CurlHttpClient client;
    // A closed port makes the connection fail; the query holds a key value and a path that the
    // error text must not contain.
    const auto url = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) +
                     "/query?apikey=SECRETKEY123&function=TIME_SERIES_DAILY_ADJUSTED";
    try {
        client.send(get(url));
        ADD_FAILURE() << "a closed port answered";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::transport);
        EXPECT_EQ(std::string(error.what()).find("SECRETKEY123"), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find("/query"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace quorla
