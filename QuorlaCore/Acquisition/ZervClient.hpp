#pragma once

#include "Acquisition/ZervNetworkError.hpp"
#include "Support/Cancellation.hpp"
#include "Support/HttpClient.hpp"
#include "Support/Json.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// The application's one channel to the backend: named functions called with a JSON body and a
// bearer credential, and signed objects of the shared-history bucket. No retries, no decoding,
// no caching; callers decode the bytes and decide what a failure means. Safe to call from
// several threads at once.
class ZervClient {
public:
    static constexpr std::size_t kReplyLimit = 2'000'000;
    static constexpr std::size_t kLargeReplyLimit = 8'388'608;
    static constexpr std::size_t kMaximumObjectBytes = 8'388'608;
    static constexpr const char* kObjectPathPrefix = "/storage/v1/object/sign/zerv-history/";

    struct Options {
        // "https://" and the project's host, no trailing slash.
        std::string projectURL;
        // Where signed objects are streamed before their size is confirmed; the system's temp folder when empty.
        std::filesystem::path temporaryDirectory;
    };

    ZervClient(Options options, std::shared_ptr<HttpClient> http);

    // The product's backend, reached with its publishable client key (never a service key).
    static std::shared_ptr<ZervClient> forProduct();

    // The credential used by calls that pass none.
    void setCredential(std::optional<std::string> credential);

    // POSTs `body` to the function and returns the body of a 200 reply. `headers` go out after the
    // client's own (a caller's identity for one function, say). Throws ZervNetworkError, HttpError for
    // transport failures, CancellationError once the token asks to stop, or the serializer's error.
    std::string request(const std::string& name, const Json& body,
                        const std::optional<std::string>& credential = std::nullopt, CancellationToken token = {},
                        const std::vector<HttpHeader>& headers = {});

    // The bytes of a signed object, which must be exactly `maximumBytes` long.
    std::string download(const std::string& url, std::size_t maximumBytes, CancellationToken token = {});

    // The largest reply accepted from a function.
    static std::size_t replyLimit(const std::string& name);

private:
    bool isSignedObjectAddress(const std::string& url) const;
    std::filesystem::path temporaryFile() const;

    Options options_;
    std::string backendHost_;
    std::shared_ptr<HttpClient> http_;
    mutable std::mutex credentialMutex_;
    std::optional<std::string> credential_;
};

} // namespace quorla
