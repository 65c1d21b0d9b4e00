/*
 * Builds the formation chart and the share request that carries it. The request's chart callback
 * captures pattern, scan and scale by value, so it can build a fresh chart whenever it is called,
 * apart from the detail pane's chart.
 */
#include "ChartPatterns/FormationShare.hpp"

#include "ChartPatterns/ChartPatternTexts.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"

namespace orvanel {

TechnicalPatternChart* formationChart(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan,
                                      quorla::ChartScale scale, QWidget* parent) {
    auto* chart = new TechnicalPatternChart(pattern, scan.bars,
                                            scan.asset ? scan.asset->bars : std::vector<quorla::PriceBar>{}, parent);
    chart->setScale(scale);
    return chart;
}

ChartShareRequest formationShareRequest(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan,
                                        quorla::ChartScale scale) {
    ChartShareRequest request;
    if (scan.asset) request.asset = *scan.asset;
    request.title = formationShareTitle(pattern);
    request.summary = formationShareSummary(pattern, scale);
    request.note = QString::fromLatin1(kFormationShareNote);
    // With no asset the request's asset stays default and has no bars, so the date falls back to
    // now.
    request.date = request.asset.bars.empty() ? quorla::Date::now() : request.asset.bars.back().date;
    request.chart = [pattern, scan, scale] { return formationChart(pattern, scan, scale); };
    return request;
}

} // namespace orvanel
