#include "CommandLine/ImageModes.hpp"

#include "CommandLine/ChartPreview.hpp"
#include "CommandLine/ModeApplication.hpp"
#include "Widgets/Palette.hpp"

#include "Forecasting/ClosestPatternBank.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/AtomicFile.hpp"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace orvanel::ImageModes {
namespace {

using quorla::DataError;

bool present(const OrvanelEntry::Arguments& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return bytes;
}

} // namespace

void chartPreview(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output) {
    const auto database = OrvanelEntry::value(arguments, "--database");
    if (!output || !database) throw DataError::invalid("Specify --render-chart-preview output.png --database history.sqlite");
    const auto assets = quorla::HistoryStore(*database, true).allAssets();
    if (assets.empty()) throw DataError::invalid("No price history available");
    const auto apple = std::find_if(assets.begin(), assets.end(), [](const auto& asset) { return asset.symbol == "AAPL"; });
    const auto& asset = apple != assets.end() ? *apple : assets.front();
    const auto scale = present(arguments, "--chart-log") ? quorla::ChartScale::logarithmic : quorla::ChartScale::linear;

    const quorla::ClosestPatternBank bank(assets, quorla::Horizon::sixMonths, quorla::Horizon::sixMonths);
    const auto pattern = bank.match(asset, quorla::MatchScope::allAssets);

    ModeApplication application(ModeApplication::Kind::offscreenWidgets);
    const AppearanceState::ScopedOverride dark(true);
    ChartPreview preview(asset, pattern, scale, std::nullopt);
    const auto png = pngOf(preview.render());
    if (png.isEmpty()) throw DataError::invalid("Chart renderer could not produce a PNG");
    quorla::writeFileAtomically(*output, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));

    std::string symbols;
    for (const auto& match : pattern.matches) symbols += (symbols.empty() ? "" : ", ") + match.symbol;
    const auto& agreement = pattern.agreement;
    std::cout << "Rendered " << quorla::rawValue(scale) << " chart: " << symbols << "\n"
              << "Policy: five closest shapes; forecast: " << (pattern.estimate ? "true" : "false") << "\n"
              << "Agreement: " << agreement.bullish() << " up / " << agreement.bearish() << " down / "
              << agreement.flat() << " flat out of " << agreement.count() << std::endl;
}

} // namespace orvanel::ImageModes
