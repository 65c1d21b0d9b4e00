#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

enum class AssetClass { stocks, indexes, crypto, commodities };

inline constexpr std::array kAllAssetClasses{AssetClass::stocks, AssetClass::indexes, AssetClass::crypto,
                                             AssetClass::commodities};

// The raw value is also the label users see.
std::string_view rawValue(AssetClass category);
inline std::string_view label(AssetClass category) { return rawValue(category); }
// Name of the category's symbol image.
std::string_view icon(AssetClass category);

template <>
std::optional<AssetClass> fromRawValue<AssetClass>(std::string_view raw);

void to_json(Json& json, const AssetClass& category);
void from_json(const Json& json, AssetClass& category);

} // namespace quorla
