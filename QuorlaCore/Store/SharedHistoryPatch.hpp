#pragma once

#include "Store/Asset.hpp"
#include "Support/Json.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quorla {

// One incremental update of a saved history: a JSON payload carried as text, with its digest.
struct SharedHistoryPatch {
    static constexpr std::size_t kMaximumBodyBytes = 500'000;

    std::string body;
    std::string sha256; // digest text of body's UTF-8 bytes

    SharedHistoryPatch() = default;
    SharedHistoryPatch(std::string body, std::string sha256) : body(std::move(body)), sha256(std::move(sha256)) {}

    // The history and revision after this patch. The result is not validated: the caller validates
    // the last asset of a chain against its release.
    std::pair<Asset, std::string> applying(const Asset& stored, std::string_view revision) const;
};

void to_json(Json& json, const SharedHistoryPatch& patch);
void from_json(const Json& json, SharedHistoryPatch& patch);

} // namespace quorla
