#pragma once

#include "Support/Cancellation.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorla {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "GET";
    // https only; plain http is allowed for 127.0.0.1 alone (local test servers).
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    // Longest wait for the connection or for further data, in seconds; 0 means no limit.
    double idleTimeout = 60;
    // Longest whole transfer, in seconds; 0 means no limit.
    double totalTimeout = 0;
    // When set, a redirect reply is handed back as it is instead of being followed.
    bool refuseRedirects = false;
    // The largest body accepted: one byte more aborts the transfer, so a reply never costs more than this.
    std::size_t maximumBytes = 0;
};

struct HttpResponse {
    long status = 0;
    std::vector<HttpHeader> headers;
    std::string body;

    // The first header field of that name, compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;
};

// A transfer that did not produce a complete reply. Its text never contains the request's address,
// because addresses may carry keys or signatures.
class HttpError : public std::runtime_error {
public:
    enum class Kind { refusedAddress, transport, timedOut, tooLarge };

    HttpError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The core's one HTTP client. No cookies, caches or stored credentials survive a request.
// A stop requested through the token ends a running transfer with CancellationError.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // The whole reply in memory.
    virtual HttpResponse send(const HttpRequest& request, CancellationToken token = {}) = 0;

    // The reply body streamed into `destination` (created or truncated); the returned body is empty.
    // On any failure the destination file is removed.
    virtual HttpResponse download(const HttpRequest& request, const std::filesystem::path& destination,
                                  CancellationToken token = {}) = 0;
};

} // namespace quorla
