#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// The components of an absolute URL as libcurl's parser sees them (dot segments of the path removed),
// so a check looks at the address that is actually requested.
struct UrlParts {
    std::string scheme;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Nothing when the text is not an absolute URL.
    static std::optional<UrlParts> parse(const std::string& url);
};

} // namespace quorla
