#pragma once

#include "Support/HttpClient.hpp"

#include <memory>

namespace quorla {

// HttpClient over libcurl. Each request runs on its own easy handle, so one client serves several
// threads at once.
class CurlHttpClient final : public HttpClient {
public:
    struct Options {
        // Certificates to trust instead of the system's (tests trust their self-signed server this way).
        std::optional<std::filesystem::path> caFile;
    };

    CurlHttpClient();
    explicit CurlHttpClient(Options options);

    // The process-wide client with the system's trust store.
    static std::shared_ptr<HttpClient> shared();

    HttpResponse send(const HttpRequest& request, CancellationToken token = {}) override;
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& destination,
                          CancellationToken token = {}) override;

private:
    Options options_;
};

} // namespace quorla
