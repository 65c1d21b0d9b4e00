#pragma once

#include "Support/Json.hpp"

#include <string>

namespace quorla {

struct TechnicalPattern;

// One chart formation reduced to the texts the confluence compares literally.
struct ConfluenceFormation {
    std::string name;
    std::string timeframe; // "Daily", "3 Day" or "Weekly"
    std::string direction; // "Bullish", "Bearish" or "Undecided"
    std::string status;    // "Forming", "Confirmed" or "Failed"
    double quality = 0;

    ConfluenceFormation() = default;
    ConfluenceFormation(std::string name, std::string timeframe, std::string direction, std::string status,
                        double quality)
        : name(std::move(name)), timeframe(std::move(timeframe)), direction(std::move(direction)),
          status(std::move(status)), quality(quality) {}
    explicit ConfluenceFormation(const TechnicalPattern& pattern);
};

void to_json(Json& json, const ConfluenceFormation& formation);
void from_json(const Json& json, ConfluenceFormation& formation);

} // namespace quorla
