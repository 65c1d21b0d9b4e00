#pragma once

#include "Store/Asset.hpp"
#include "Support/Json.hpp"

#include <optional>
#include <string>

namespace quorla {

// One current quote of the backend's quote report. Only ever shown in place of the last daily close;
// stored histories never change because of it.
struct MarketQuote {
    std::string assetID;  // "asset_id"
    double price = 0;     // "price"
    std::string currency; // "currency"
    std::string quotedAt; // "quoted_at", ISO 8601 text kept as sent
    std::string source;   // "source"

    // quotedAt as an internet date-time with or without fractional seconds; nothing for any other form.
    std::optional<Date> date() const;

    // Whether the quote may stand in for the asset's last close at `now`: a fresh, plausible quote of the
    // same crypto asset or stock from after its last daily bar.
    bool usable(const Asset& asset, Date now) const;

    friend bool operator==(const MarketQuote&, const MarketQuote&) = default;
};

// All five keys are required with their JSON types; other keys are ignored.
void from_json(const Json& json, MarketQuote& quote);

} // namespace quorla
