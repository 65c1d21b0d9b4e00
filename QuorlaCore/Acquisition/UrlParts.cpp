/*
 * Splits a URL into its parts by handing it to libcurl's URL parser and reading each component
 * back, so checks elsewhere see the same host, path and query that libcurl would request.
 */
#include "Acquisition/UrlParts.hpp"

#include <curl/curl.h>

#include <memory>

namespace quorla {

namespace {

// Lets unique_ptr release the parser handle on every return path of parse.
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    // Any failure, including a component the URL lacks, yields nothing. The text libcurl allocates
    // is copied and then released with curl_free.
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

} // namespace

std::optional<UrlParts> UrlParts::parse(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    // Without a guessed scheme; any scheme is parsed so that the caller can refuse it by name.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    // Scheme and path are plain strings, so a missing one reads as empty; every other part stays
    // optional.
    parts.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
    parts.host = part(handle.get(), CURLUPART_HOST);
    parts.port = part(handle.get(), CURLUPART_PORT);
    parts.user = part(handle.get(), CURLUPART_USER);
    parts.password = part(handle.get(), CURLUPART_PASSWORD);
    parts.path = part(handle.get(), CURLUPART_PATH).value_or("");
    parts.query = part(handle.get(), CURLUPART_QUERY);
    parts.fragment = part(handle.get(), CURLUPART_FRAGMENT);
    return parts;
}

} // namespace quorla
