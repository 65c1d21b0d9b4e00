#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace quorla::test {

// A small HTTP or HTTPS server on 127.0.0.1 and a free port, for tests that talk real HTTP.
// Register handlers on server(), then start(); the destructor stops it.
// The HTTPS server presents a self-signed certificate for IP 127.0.0.1 made once per test process;
// clients trust it through certificateFile().
class LoopbackServer {
public:
    enum class Scheme { http, https };

    explicit LoopbackServer(Scheme scheme = Scheme::http);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return *server_; }
    void start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string url(std::string_view path = "") const;

    static const std::filesystem::path& certificateFile();

private:
    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (for refused connections).
int closedLoopbackPort();

} // namespace quorla::test
