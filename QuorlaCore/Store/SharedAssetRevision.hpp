#pragma once

#include "Store/Asset.hpp"
#include "Support/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// One asset's release in the shared archive: the manifest entry describing one complete snapshot.
struct SharedAssetRevision {
    static constexpr std::size_t kMaximumSnapshotBytes = 8'388'608;
    static constexpr std::int64_t kMinimumObservations = 2;
    static constexpr std::int64_t kMaximumObservations = 50'000;

    std::string assetID;
    std::string revision; // digest text of the snapshot body
    std::int64_t bytes = 0;
    std::int64_t observations = 0;
    std::string firstDay;
    std::string lastDay;
    std::string source;
    std::string basis;
    std::optional<std::string> freshnessNote;

    // Checks a downloaded snapshot body against this release (size, digest, contents) and returns its asset.
    Asset decodeHistory(std::string_view body) const;

    // Throws unless the asset is exactly this release with a clean history.
    void validate(const Asset& asset) const;
};

void to_json(Json& json, const SharedAssetRevision& revision);
void to_json(OrderedJson& json, const SharedAssetRevision& revision);
void from_json(const Json& json, SharedAssetRevision& revision);

} // namespace quorla
