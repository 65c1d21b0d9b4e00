#pragma once

#include "Screening/ConfluenceEvidence.hpp"
#include "Support/Json.hpp"

#include <string>
#include <vector>

namespace quorla {

// The confluence verdict for one asset: four sources in the order Pattern Match, Chart Patterns,
// Vol Pinch, Relative Strength.
struct ConfluenceResult {
    std::string id;
    ConfluenceStance stance = ConfluenceStance::inactive;
    std::vector<ConfluenceEvidence> sources;

    int bullishCount() const { return count(ConfluenceStance::bullish); }
    int bearishCount() const { return count(ConfluenceStance::bearish); }
    int neutralCount() const { return count(ConfluenceStance::neutral); }
    int conflictCount() const { return count(ConfluenceStance::mixed); }
    int activeCount() const;
    int directionalCount() const { return bullishCount() + bearishCount(); }
    // "1 bullish · 0 bearish · 1 neutral", with " · N conflicting" only when a source is mixed.
    std::string summary() const;

private:
    int count(ConfluenceStance stance) const;
};

void to_json(Json& json, const ConfluenceResult& result);
void from_json(const Json& json, ConfluenceResult& result);

} // namespace quorla
