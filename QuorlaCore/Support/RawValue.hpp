#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorla {

// Builds an enumeration from its stored text or number; each enumeration specialises the form it uses.
template <class E>
std::optional<E> fromRawValue(std::string_view raw);

template <class E>
std::optional<E> fromRawValue(std::int64_t raw);

} // namespace quorla
