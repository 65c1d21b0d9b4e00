#pragma once

#include "Acquisition/MarketSymbol.hpp"
#include "Store/Asset.hpp"
#include "Support/HttpClient.hpp"

#include <cstddef>
#include <string_view>

namespace quorla::YahooFinance {

inline constexpr std::string_view kBaseURL = "https://query1.finance.yahoo.com";
inline constexpr std::string_view kSource = "Yahoo Finance";
// A century of daily rows is a few megabytes; anything far beyond that is not a chart reply.
inline constexpr std::size_t kMaximumReplyBytes = 32u << 20;

// The request for one instrument's complete daily history (a century back from `now`).
// `baseURL` is the endpoint's scheme and host; tests point it at a local server.
HttpRequest request(const MarketSymbol& symbol, Date now, std::string_view baseURL = kBaseURL);

// The completed trading days of a chart reply as an asset. Throws DataError with the user-facing
// reason, or the JSON parser's own error for a body that is not JSON.
Asset decode(std::string_view body, const MarketSymbol& symbol, Date now);

} // namespace quorla::YahooFinance
