/*
 * Turns a JSON update feed into an offer, after checking that its version is a dotted number and
 * its page an https address. It also compares two dotted versions number by number.
 */
#include "Shell/UpdateFeed.hpp"

#include "Store/DataError.hpp"
#include "Support/Json.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace orvanel {
namespace {

// Splits "1.20.3" into {1, 20, 3}. It returns nullopt for empty text, a sign, a leading, trailing
// or doubled dot, any other character, or a part too large for unsigned long.
std::optional<std::vector<unsigned long>> versionParts(std::string_view text) {
    std::vector<unsigned long> parts;
    while (true) {
        unsigned long part = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), part);
        if (error != std::errc() || end == text.data()) return std::nullopt;
        parts.push_back(part);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) return parts;
        if (text.front() != '.') return std::nullopt;
        text.remove_prefix(1);
    }
}

} // namespace

UpdateOffer parseUpdateFeed(std::string_view body) {
    const auto invalid = [] { return quorla::DataError::invalid("The update feed could not be read."); };
    const auto json = quorla::Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) throw invalid();
    const auto version = json.find("version");
    const auto page = json.find("downloadPage");
    if (version == json.end() || !version->is_string() || page == json.end() || !page->is_string()) throw invalid();
    UpdateOffer offer{version->get<std::string>(), page->get<std::string>()};
    if (!versionParts(offer.version) || offer.downloadPage.rfind("https://", 0) != 0 ||
        offer.downloadPage.size() == std::string_view("https://").size())
        throw invalid();
    return offer;
}

bool isNewerVersion(std::string_view candidate, std::string_view current) {
    const auto newer = versionParts(candidate);
    if (!newer) return false;
    const auto older = versionParts(current);
    if (!older) return true;
    // Missing trailing parts count as zero. "1.0" against "1.0.0" compares 1=1, 0=0, 0=0 and
    // returns false, while "0.10" against "0.9.1" stops at 10 > 9.
    const std::size_t count = std::max(newer->size(), older->size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long a = i < newer->size() ? (*newer)[i] : 0;
        const unsigned long b = i < older->size() ? (*older)[i] : 0;
        if (a != b) return a > b;
    }
    return false;
}

} // namespace orvanel
