#pragma once

#include <string>
#include <string_view>

namespace orvanel {

// What an update feed announces: the newest version and the page it is downloaded from.
// The feed is JSON: {"version": "0.2.0", "downloadPage": "https://…"}.
struct UpdateOffer {
    std::string version;
    std::string downloadPage;
};

// Throws DataError for a feed that is not JSON, lacks a dotted version or names a page that is not https.
UpdateOffer parseUpdateFeed(std::string_view body);

// Compares dotted numbers ("0.10.0" is newer than "0.9.1", "1.0" equals "1.0.0"); a text that is not a
// dotted number is never newer, and every version is newer than one that is not.
bool isNewerVersion(std::string_view candidate, std::string_view current);

} // namespace orvanel
