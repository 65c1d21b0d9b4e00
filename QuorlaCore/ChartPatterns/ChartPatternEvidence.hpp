#pragma once

#include "ChartPatterns/TechnicalEvidenceMetric.hpp"
#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// The walk-forward evidence of the chart-pattern detector, shipped as "chart-pattern-evidence.json".
struct ChartPatternEvidence {
    std::string version;
    Date generatedAt;
    Date start;
    Date end;
    std::int64_t universeCount = 0;
    double minimumQuality = 0;
    std::vector<TechnicalEvidenceMetric> metrics;
    std::string limitations;

    // The shipped evidence, loaded once; absent when missing, undecodable or of another detector version.
    static const std::optional<ChartPatternEvidence>& bundled();
    // The same rules for one file.
    static std::optional<ChartPatternEvidence> load(const std::filesystem::path& file);

    // The first metric of that kind and timeframe.
    std::optional<TechnicalEvidenceMetric> metric(TechnicalPatternKind kind, TechnicalTimeframe timeframe) const;
};

void to_json(OrderedJson& json, const ChartPatternEvidence& evidence);
void from_json(const Json& json, ChartPatternEvidence& evidence);

} // namespace quorla
