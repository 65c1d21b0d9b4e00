#pragma once

#include <string>
#include <string_view>

namespace quorla {

// One path segment: every byte outside the characters a URL path allows is percent-encoded,
// and so is "/", because a provider symbol must never add a path level.
std::string percentEncodedPathSegment(std::string_view text);

// A query item's name or value: everything but letters, digits and "-._~" is percent-encoded.
std::string percentEncodedQueryComponent(std::string_view text);

} // namespace quorla
