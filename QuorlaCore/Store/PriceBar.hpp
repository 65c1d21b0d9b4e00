/*
 * Holds one daily observation with a required close and optional open, high, low, raw close,
 * adjusted close and volume. Bars compare field by field and convert to and from JSON.
 */
#pragma once

#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <optional>

namespace quorla {

// One daily observation.
struct PriceBar {
    Date date;
    double close = 0;
    std::optional<double> open;
    std::optional<double> high;
    std::optional<double> low;
    std::optional<double> rawClose;
    std::optional<double> adjustedClose;
    std::optional<double> volume;

    friend bool operator==(const PriceBar&, const PriceBar&) = default;
};

void to_json(Json& json, const PriceBar& bar);
void from_json(const Json& json, PriceBar& bar);

} // namespace quorla
