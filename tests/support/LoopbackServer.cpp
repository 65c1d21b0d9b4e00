#include "support/LoopbackServer.hpp"

#include "support/TestSupport.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace quorla::test {
namespace {

struct Certificate {
    TempDir directory;
    // Members initialize in declaration order, so the directory exists before these paths are
    // built from it.
    std::filesystem::path certificate = directory / "cert.pem";
    std::filesystem::path key = directory / "key.pem";

    Certificate() {
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                    " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                                    " -keyout '" + key.string() + "' -out '" + certificate.string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
    }
};

const Certificate& sharedCertificate() {
    // A function-local static is built once, on the first call, even when several threads call at
    // the same time.
    static const Certificate certificate;
    return certificate;
}

} // namespace

LoopbackServer::LoopbackServer(Scheme scheme) : scheme_(scheme) {
    if (scheme == Scheme::https) {
        const auto& files = sharedCertificate();
        server_ = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("the loopback server could not be set up");
    // Without it a reply written in two pieces waits for the client's delayed acknowledgement (~40 ms).
    server_->set_tcp_nodelay(true);
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::start() {
    // Binding listens at once, so requests made right after start() queue up until the thread accepts.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the loopback server could not bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect once the loop runs.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    // No joinable thread means the server was never started or has already been stopped.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::url(std::string_view path) const {
    return (scheme_ == Scheme::https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) +
           std::string(path);
}

const std::filesystem::path& LoopbackServer::certificateFile() { return sharedCertificate().certificate; }

// Binding to port 0 lets the kernel pick a free port. Closing the socket right away leaves that
// port with no listener.
int closedLoopbackPort() {
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketFd);
    return ntohs(address.sin_port);
}

} // namespace quorla::test
