#pragma once

#include "Store/Asset.hpp"
#include "Support/HttpClient.hpp"

#include <cstddef>
#include <string_view>

namespace quorla::AlphaVantage {

inline constexpr std::string_view kBaseURL = "https://www.alphavantage.co";
// The key the provider publishes for trying its API (valid with the symbol IBM).
inline constexpr std::string_view kPublicSampleKey = "demo";
inline constexpr std::size_t kMaximumReplyBytes = 32u << 20;

// One instrument's complete daily history with the user's key, as one immediate request.
// Throws DataError with the user-facing reason; transport errors (HttpError) and JSON parse errors
// pass through unchanged. No error text carries the request address, which holds the key.
Asset fetch(std::string_view symbol, std::string_view name, AssetClass category, std::string_view apiKey);
// The same through the given client and endpoint (scheme and host), as tests use it.
Asset fetch(std::string_view symbol, std::string_view name, AssetClass category, std::string_view apiKey,
            HttpClient& client, std::string_view baseURL);

// The asset of a status-200 reply body.
Asset decode(std::string_view body, std::string_view symbol, std::string_view name, AssetClass category,
             std::string_view apiKey);

} // namespace quorla::AlphaVantage
