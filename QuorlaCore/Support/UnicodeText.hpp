#pragma once

#include <string>
#include <string_view>

namespace quorla {

// Locale-independent full Unicode case mapping of UTF-8 text (ASCII takes a fast path).
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

// The text without Unicode white space and line breaks at either end.
std::string_view trimmingWhitespace(std::string_view text);

} // namespace quorla
