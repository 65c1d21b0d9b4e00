#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanel {

// A count and the noun that agrees with it: "1 result", "0 results", "2 results".
std::string countText(std::size_t count, std::string_view one, std::string_view many);

} // namespace orvanel
