/*
 * Applies one incremental patch to a stored asset's history. applying checks the body's size and
 * digest, then parses its JSON payload. The payload must build on exactly the given revision, with
 * a start index inside the stored bars. The result keeps the stored bars before that index and
 * appends the patch's bars under the payload's metadata. to_json and from_json carry only the body
 * text and its digest.
 */
#include "Store/SharedHistoryPatch.hpp"

#include "Store/DataError.hpp"
#include "Store/JsonInteger.hpp"
#include "Store/Sha256.hpp"

#include <algorithm>
#include <cstdint>

namespace quorla {
namespace {

constexpr const char* kPatchIntegrityMessage = "Market-data update integrity check failed.";
constexpr const char* kFreshSnapshotMessage = "Market-data update requires a fresh snapshot.";

// The parsed patch. Its metadata supplies the asset's fields and must arrive without bars.
struct Payload {
    std::int64_t version = 0;
    std::string baseRevision;
    std::string revision;
    std::int64_t startIndex = 0;
    Asset metadata;
    std::vector<PriceBar> bars;
};

Payload readPayload(std::string_view body) {
    const Json json = Json::parse(body);
    Payload payload;
    payload.version = requiredInteger(json, "version");
    payload.baseRevision = json.at("baseRevision").get<std::string>();
    payload.revision = json.at("revision").get<std::string>();
    payload.startIndex = requiredInteger(json, "startIndex");
    payload.metadata = json.at("metadata").get<Asset>();
    payload.bars = json.at("bars").get<std::vector<PriceBar>>();
    return payload;
}

// Accepts 64 hex digits in either case.
bool isRevisionForm(const std::string& revision) {
    return revision.size() == 64 && std::all_of(revision.begin(), revision.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

std::pair<Asset, std::string> SharedHistoryPatch::applying(const Asset& stored, std::string_view revision) const {
    // The size and the digest are checked before the body is parsed.
    if (body.size() > kMaximumBodyBytes || sha256DigestText(body) != sha256)
        throw DataError::invalid(kPatchIntegrityMessage);
    Payload payload = readPayload(body);
    // startIndex equal to stored.bars.size() is a pure append. With 100 stored bars, startIndex 98
    // and 5 patch bars, the result keeps bars 0 to 97 and holds 103 bars.
    const bool applies = payload.version == 1 && payload.baseRevision == revision &&
                         payload.metadata.id() == stored.id() && payload.startIndex >= 0 &&
                         payload.startIndex <= static_cast<std::int64_t>(stored.bars.size()) &&
                         payload.metadata.bars.empty() && isRevisionForm(payload.revision);
    // A patch that does not fit asks for a fresh snapshot instead.
    if (!applies) throw DataError::invalid(kFreshSnapshotMessage);

    Asset result = std::move(payload.metadata);
    result.bars.reserve(static_cast<std::size_t>(payload.startIndex) + payload.bars.size());
    // Because startIndex was checked to lie between 0 and the stored count, this slice stays in
    // range.
    result.bars.assign(stored.bars.begin(), stored.bars.begin() + payload.startIndex);
    result.bars.insert(result.bars.end(), payload.bars.begin(), payload.bars.end());
    // The new revision lets the caller apply the next patch of a chain.
    return {std::move(result), std::move(payload.revision)};
}

void to_json(Json& json, const SharedHistoryPatch& patch) {
    json = Json{{"body", patch.body}, {"sha256", patch.sha256}};
}

void from_json(const Json& json, SharedHistoryPatch& patch) {
    patch.body = json.at("body").get<std::string>();
    patch.sha256 = json.at("sha256").get<std::string>();
}

} // namespace quorla
