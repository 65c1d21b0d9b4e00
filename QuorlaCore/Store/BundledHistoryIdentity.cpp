/*
 * Tells whether a stored asset history is byte-for-byte one of the bundled ones. fingerprint
 * hashes a canonical JSON text of the whole Asset, and matches looks up the asset's id in a
 * fingerprint table and compares. fingerprintsOf builds such a table, and bundled loads the
 * shipped table once.
 */
#include "Store/BundledHistoryIdentity.hpp"

#include "Store/Sha256.hpp"
#include "Support/ResourceLocator.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::BundledHistoryIdentity {
namespace {

// nlohmann writes NaN and infinity as null; a fingerprint must fail instead.
void requireFiniteNumbers(const Json& json) {
    // Walks every array and object, so a non-finite number anywhere makes the encoding throw.
    if (json.is_number_float() && !std::isfinite(json.get<double>()))
        throw Json::type_error::create(317, "cannot encode a non-finite number as JSON", &json);
    if (json.is_structured())
        for (const auto& element : json) requireFiniteNumbers(element);
}

} // namespace

Fingerprints load() {
    const auto file = ResourceLocator::find(kResourceName);
    // A missing, unreadable or malformed file yields an empty table, so nothing matches.
    if (!file) return {};
    const auto json = ResourceLocator::readJson(*file);
    if (!json) return {};
    try {
        return json->get<Fingerprints>();
    } catch (const Json::exception&) {
        return {};
    }
}

const Fingerprints& bundled() {
    static const Fingerprints fingerprints = load();
    return fingerprints;
}

std::string canonicalEncoding(const Asset& asset) {
    const Json json = asset; // Json keeps object keys sorted
    requireFiniteNumbers(json);
    const std::string compact = json.dump();
    // A "/" can only occur inside a string in this output, never inside an escape sequence.
    std::string escaped;
    // One extra byte per slash, since each becomes backslash-slash: a/b is written a\/b.
    escaped.reserve(compact.size() + static_cast<std::size_t>(std::count(compact.begin(), compact.end(), '/')));
    for (const char c : compact) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string fingerprint(const Asset& asset) { return sha256DigestText(canonicalEncoding(asset)); }

bool matches(const Asset& asset, const Fingerprints& fingerprints) {
    const auto entry = fingerprints.find(asset.id());
    // An id with no entry, or with an empty list, never matches.
    if (entry == fingerprints.end() || entry->second.empty()) return false;
    std::string print;
    try {
        print = fingerprint(asset);
    } catch (const Json::exception&) {
        // A history holding a NaN or infinite number never matches.
        return false;
    }
    return std::find(entry->second.begin(), entry->second.end(), print) != entry->second.end();
}

Fingerprints fingerprintsOf(const std::vector<Asset>& assets) {
    Fingerprints result;
    // Duplicate ids append, so the table can hold several prints per id.
    for (const Asset& asset : assets) result[asset.id()].push_back(fingerprint(asset));
    return result;
}

} // namespace quorla::BundledHistoryIdentity
