/*
 * Implements the two image-rendering command-line modes. contentCard reads an asset, a formation
 * and its bars from a JSON file and writes a light share card as a PNG. chartPreview reads the
 * stored histories, matches one asset against all of them, writes the dark analog card and prints
 * a short summary to standard output. Both refuse outputs that coincide with their inputs, and
 * both create the offscreen widget application only after their inputs are read and checked.
 */
#include "CommandLine/ImageModes.hpp"

#include "ChartPatterns/ChartPatternTexts.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "CommandLine/ChartPreview.hpp"
#include "CommandLine/ModeApplication.hpp"
#include "Shell/ChartShareCard.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PngFile.hpp"

#include "Forecasting/ClosestPatternBank.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SharedAssetRevision.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/Json.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace orvanel::ImageModes {
namespace {

using quorla::DataError;

using OrvanelEntry::present;

// One asset's history as large as the shared archive delivers one.
constexpr std::size_t kContentInputLimit = quorla::SharedAssetRevision::kMaximumSnapshotBytes;

void renderContentCard(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    const auto input = OrvanelEntry::value(arguments, "--content-input");
    // Both the output path and --content-input are required, and either one missing stops the mode
    // before any file is read.
    if (!output || !input) throw DataError::invalid("Missing arguments");
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs(arguments, {*output});
    // The whole input is read, capped at one shared snapshot's size, and parsed as one JSON object
    // whose asset, pattern and bars keys are read below.
    const auto json = quorla::Json::parse(quorla::readWholeFile(*input, kContentInputLimit));
    const auto asset = json.at("asset").get<quorla::Asset>();
    const auto pattern = json.at("pattern").get<quorla::TechnicalPattern>();
    const auto bars = json.at("bars").get<std::vector<quorla::PriceBar>>();
    // A formation that belongs to another asset, or an empty bar list, is rejected before any
    // widget is made.
    if (pattern.assetID != asset.id() || bars.empty()) throw DataError::invalid("The formation does not fit its asset");

    const bool newsletter = present(arguments, "--newsletter");
    ModeApplication application(ModeApplication::Kind::offscreenWidgets);
    auto* chart = new TechnicalPatternChart(pattern, bars, {});
    // The newsletter flag switches the chart to relative time labels and is also passed to the
    // card.
    chart->setRelativeTimeLabels(newsletter);
    // The summary is always worded for the linear scale.
    ChartShareCard card(asset, formationShareTitle(pattern), formationShareSummary(pattern, quorla::ChartScale::linear),
                        QString::fromUtf8(kFormationShareNote), pattern.asOf, chart, newsletter, quorla::Date::now());
    outputs.write(*output, PngFile::bytes(ChartShareRenderer::png(card, ColorScheme::light)));
}

} // namespace

// Any exception, including argument and parse errors, is replaced by one DataError with a fixed
// message, so the original reason is not passed on.
void contentCard(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    // Whatever fails, the publishing tool that runs this reads one fixed line.
    try {
        renderContentCard(arguments, output);
    } catch (...) {
        throw DataError::invalid("Content chart rendering failed.");
    }
}

void chartPreview(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    const auto database = OrvanelEntry::value(arguments, "--database");
    if (!output || !database) throw DataError::invalid("Specify --render-chart-preview output.png --database history.sqlite");
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs(arguments, {*output});
    const auto assets = quorla::HistoryStore(*database, true).allAssets();
    if (assets.empty()) throw DataError::invalid("No price history available");
    // Picks AAPL when it is stored, else the first asset the store returns.
    const auto apple = std::find_if(assets.begin(), assets.end(), [](const auto& asset) { return asset.symbol == "AAPL"; });
    const auto& asset = apple != assets.end() ? *apple : assets.front();
    // --chart-log selects the logarithmic scale; without it the scale is linear.
    const auto scale = present(arguments, "--chart-log") ? quorla::ChartScale::logarithmic : quorla::ChartScale::linear;

    const quorla::ClosestPatternBank bank(assets, quorla::Horizon::sixMonths, quorla::Horizon::sixMonths);
    const auto pattern = bank.match(asset, quorla::MatchScope::allAssets);

    ModeApplication application(ModeApplication::Kind::offscreenWidgets);
    // The dark appearance is set during construction as well as inside render, so widgets that
    // read the appearance while being built see the dark one.
    const AppearanceState::ScopedOverride dark(true);
    ChartPreview preview(asset, pattern, scale, std::nullopt);
    const auto png = PngFile::encode(preview.render());
    // An encoding failure is reported as an error instead of writing an empty file.
    if (png.isEmpty()) throw DataError::invalid("Chart renderer could not produce a PNG");
    outputs.write(*output, PngFile::bytes(png));

    std::string symbols;
    // Joins the match symbols with ", ", for example "MSFT, NVDA".
    for (const auto& match : pattern.matches) symbols += (symbols.empty() ? "" : ", ") + match.symbol;
    const auto& agreement = pattern.agreement;
    // The summary reports the scale, the matched symbols, whether an estimate exists and the up,
    // down and flat agreement counts out of the total.
    std::cout << "Rendered " << quorla::rawValue(scale) << " chart: " << symbols << "\n"
              << "Policy: five closest shapes; forecast: " << (pattern.estimate ? "true" : "false") << "\n"
              << "Agreement: " << agreement.bullish() << " up / " << agreement.bearish() << " down / "
              << agreement.flat() << " flat out of " << agreement.count() << std::endl;
}

} // namespace orvanel::ImageModes
