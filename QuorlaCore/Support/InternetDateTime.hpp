#pragma once

#include "Support/Date.hpp"

#include <optional>
#include <string_view>

namespace quorla {

// "yyyy-MM-ddTHH:mm:ss", an optional fraction, then "Z" or "+hh:mm" / "-hh:mm"; nothing for any other form.
std::optional<Date> parseInternetDateTime(std::string_view text);

} // namespace quorla
