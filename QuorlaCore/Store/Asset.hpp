#pragma once

#include "Store/AssetClass.hpp"
#include "Store/PriceBar.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// One instrument and its daily history. Bars ascend strictly by UTC day with finite prices;
// only the history store enforces that, everything else relies on it.
struct Asset {
    std::string symbol;
    std::string name;
    AssetClass category = AssetClass::stocks;
    std::string currency;
    std::vector<PriceBar> bars;
    std::string source;
    std::string adjustment;
    bool isDemo = false;
    std::optional<std::string> providerSymbol;
    std::optional<Date> fetchedAt;
    std::optional<std::string> exchangeTimezone;
    std::optional<std::int64_t> skippedObservations;

    Asset() = default;
    Asset(std::string symbol, std::string name, AssetClass category, std::string currency, std::vector<PriceBar> bars,
          std::string source, std::string adjustment, bool isDemo)
        : symbol(std::move(symbol)), name(std::move(name)), category(category), currency(std::move(currency)),
          bars(std::move(bars)), source(std::move(source)), adjustment(std::move(adjustment)), isDemo(isDemo) {}

    // "<category raw value>:<symbol>", unchanged: the key of rows, revisions, logos, ranks and selections.
    std::string id() const;
    // Close of the last bar; 0 without bars.
    double latest() const;
    // Span of the history in years of 365.25 days; 0 with fewer than two bars.
    double years() const;
    // Histories that await replacement by a repaired download; screening leaves them out.
    bool needsCorporateActionRepair() const;
    // Whether the stablecoin catalog excludes the asset.
    bool isStablecoin() const;
};

void to_json(Json& json, const Asset& asset);
void from_json(const Json& json, Asset& asset);

} // namespace quorla
