#pragma once

#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Support/Json.hpp"

#include <cstdint>

namespace quorla {

// How the replayed formations of one kind on one timeframe played out.
struct TechnicalEvidenceMetric {
    TechnicalPatternKind kind = TechnicalPatternKind::doubleTop;
    TechnicalTimeframe timeframe = TechnicalTimeframe::daily;
    std::int64_t sampleCount = 0;
    std::int64_t assetCount = 0;
    // Share of outcomes whose return went the formation's way; undecided ones never count.
    double directionalHitRate = 0;
    double alwaysUpHitRate = 0;
    double meanDirectionalReturn = 0;
    double meanLongReturn = 0;
    double failedBreakoutRate = 0;
};

void to_json(OrderedJson& json, const TechnicalEvidenceMetric& metric);
void from_json(const Json& json, TechnicalEvidenceMetric& metric);

} // namespace quorla
