#pragma once

#include "Models/ChartPatternModel.hpp"

#include "Store/Dates.hpp"

#include <map>
#include <string>
#include <vector>

namespace orvanel::test {

inline quorla::Date day(const char* text) { return *quorla::Dates::parse(text); }

struct PatternSpec {
    const char* name; // the id's last part
    quorla::TechnicalPatternStatus status = quorla::TechnicalPatternStatus::confirmed;
    quorla::TechnicalDirection direction = quorla::TechnicalDirection::bullish;
    double quality = 80;
    const char* event = "2024-03-05"; // confirmation, failure or detection day, by status
    quorla::TechnicalTimeframe timeframe = quorla::TechnicalTimeframe::daily;
    quorla::TechnicalPatternKind kind = quorla::TechnicalPatternKind::doubleBottom;
    std::optional<std::int64_t> confirmationAge = 1;
};

// A formation of the asset with the given id, dated around its event day.
inline quorla::TechnicalPattern makePattern(const std::string& assetID, const PatternSpec& spec) {
    quorla::TechnicalPattern pattern;
    pattern.id = assetID + "|" + spec.name;
    pattern.assetID = assetID;
    pattern.kind = spec.kind;
    pattern.timeframe = spec.timeframe;
    pattern.direction = spec.direction;
    pattern.status = spec.status;
    pattern.quality = spec.quality;
    const auto event = day(spec.event);
    pattern.start = event.addingSeconds(-40 * 86400);
    pattern.end = event.addingSeconds(-5 * 86400);
    pattern.detectableAt = event.addingSeconds(-4 * 86400);
    pattern.asOf = event.addingSeconds(3 * 86400);
    if (spec.status == quorla::TechnicalPatternStatus::confirmed) {
        pattern.confirmedAt = event;
        pattern.confirmationPrice = 101.5;
        pattern.confirmationAge = spec.confirmationAge;
    }
    if (spec.status == quorla::TechnicalPatternStatus::failed) pattern.failedAt = event;
    if (spec.status == quorla::TechnicalPatternStatus::forming) pattern.detectableAt = event;
    pattern.upperLevel = 101.5;
    pattern.lowerLevel = 0.00004;
    pattern.bufferFraction = 0.0125;
    return pattern;
}

// A scan function that gives every asset it is handed three scans holding the listed formations of
// its symbol on their timeframes; assets with fewer than two bars are not eligible.
inline ChartPatternScanFunction scanWith(std::map<std::string, std::vector<PatternSpec>> bySymbol) {
    return [bySymbol](const std::vector<std::shared_ptr<const quorla::Asset>>& assets, quorla::Date,
                      quorla::CancellationToken) {
        std::vector<quorla::TechnicalAssetScan> scans;
        for (const auto& asset : assets)
            for (const auto timeframe : quorla::kAllTechnicalTimeframes) {
                quorla::TechnicalAssetScan scan;
                scan.asset = asset;
                scan.timeframe = timeframe;
                scan.bars = asset->bars;
                scan.eligible = asset->bars.size() >= 2;
                if (const auto found = bySymbol.find(asset->symbol); found != bySymbol.end())
                    for (const auto& spec : found->second)
                        if (spec.timeframe == timeframe) scan.patterns.push_back(makePattern(asset->id(), spec));
                scans.push_back(std::move(scan));
            }
        return scans;
    };
}

} // namespace orvanel::test
