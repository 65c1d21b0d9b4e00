/*
 * Reads and writes the detector's shipped evidence file. bundled caches one load of the resource,
 * including its absence. load returns nothing for unreadable JSON, a decode failure or a version
 * other than the scanner's. metric is a linear search returning the first match.
 */
#include "ChartPatterns/ChartPatternEvidence.hpp"

#include "ChartPatterns/ChartPatternScanner.hpp"
#include "Store/JsonInteger.hpp"
#include "Support/ResourceLocator.hpp"

namespace quorla {

const std::optional<ChartPatternEvidence>& ChartPatternEvidence::bundled() {
    // The function-local static is initialized once, so later calls return the same result,
    // including its absence.
    static const std::optional<ChartPatternEvidence> evidence = [] {
        const auto file = ResourceLocator::find("chart-pattern-evidence.json");
        return file ? load(*file) : std::nullopt;
    }();
    return evidence;
}

std::optional<ChartPatternEvidence> ChartPatternEvidence::load(const std::filesystem::path& file) {
    const auto json = ResourceLocator::readJson(file);
    if (!json) return std::nullopt;
    try {
        auto evidence = json->get<ChartPatternEvidence>();
        // The version must equal ChartPatternScanner::version exactly; no other version is
        // accepted.
        if (evidence.version != ChartPatternScanner::version) return std::nullopt;
        return evidence;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TechnicalEvidenceMetric> ChartPatternEvidence::metric(TechnicalPatternKind kind,
                                                                    TechnicalTimeframe timeframe) const {
    for (const auto& candidate : metrics)
        if (candidate.kind == kind && candidate.timeframe == timeframe) return candidate;
    return std::nullopt;
}

void to_json(OrderedJson& json, const ChartPatternEvidence& evidence) {
    // OrderedJson keeps keys in this insertion order; dates are written as raw seconds since the
    // reference date.
    json = OrderedJson::object();
    json["version"] = evidence.version;
    json["generatedAt"] = evidence.generatedAt.secondsSinceReferenceDate;
    json["start"] = evidence.start.secondsSinceReferenceDate;
    json["end"] = evidence.end.secondsSinceReferenceDate;
    json["universeCount"] = evidence.universeCount;
    json["minimumQuality"] = evidence.minimumQuality;
    json["metrics"] = evidence.metrics;
    json["limitations"] = evidence.limitations;
}

void from_json(const Json& json, ChartPatternEvidence& evidence) {
    evidence.version = json.at("version").get<std::string>();
    evidence.generatedAt = json.at("generatedAt").get<Date>();
    evidence.start = json.at("start").get<Date>();
    evidence.end = json.at("end").get<Date>();
    evidence.universeCount = requiredInteger(json, "universeCount");
    evidence.minimumQuality = json.at("minimumQuality").get<double>();
    evidence.metrics = json.at("metrics").get<std::vector<TechnicalEvidenceMetric>>();
    evidence.limitations = json.at("limitations").get<std::string>();
}

} // namespace quorla
