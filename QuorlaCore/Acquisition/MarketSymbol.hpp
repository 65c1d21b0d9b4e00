#pragma once

#include "Store/AssetClass.hpp"
#include "Support/Json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorla {

// One instrument that can be downloaded from the Yahoo chart endpoint.
struct MarketSymbol {
    std::string symbol; // display ticker, the symbol the history is stored under ("SPX")
    std::string name;
    AssetClass category = AssetClass::stocks;
    std::string yahoo; // provider symbol ("^GSPC"); the display symbol when none is given

    MarketSymbol() = default;
    MarketSymbol(std::string symbol, std::string name, AssetClass category,
                 std::optional<std::string> yahoo = std::nullopt);

    // Same key as the Asset a download produces: "<category>:<symbol>".
    std::string id() const;

    // The built-in starter universe of 36 instruments.
    static const std::vector<MarketSymbol>& starter();

    friend bool operator==(const MarketSymbol&, const MarketSymbol&) = default;
};

// All four keys are written and all four are required when reading; other keys are ignored.
void to_json(Json& json, const MarketSymbol& symbol);
void from_json(const Json& json, MarketSymbol& symbol);

} // namespace quorla
