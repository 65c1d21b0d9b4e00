#pragma once

#include "CommandLine/OrvanelEntry.hpp"
#include "Models/AppAppearance.hpp"
#include "Models/ChartPatternModel.hpp"
#include "Models/Screen.hpp"

#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalPatternStatus.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Screening/SignalRanking.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"
#include "Support/Date.hpp"

#include <optional>
#include <string>

namespace orvanel::ScreenPreview {

inline constexpr int kDefaultWidth = 1500;
inline constexpr int kDefaultHeight = 1000;
inline constexpr int kLargestSide = 16384;

// What the command line asks of one preview; text that does not read takes the option's default.
struct Options {
    std::string output;
    std::string database;
    std::optional<quorla::Date> asOf; // none: now
    quorla::Horizon lookback = quorla::Horizon::sixMonths;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;
    std::optional<Screen> screen;
    // "Chart Patterns" or an onchain report: the assets are shown unscreened.
    bool skipsScreening = false;
    std::optional<std::string> onchainReport;
    std::optional<std::string> quoteReport;
    quorla::SignalRanking ranking = quorla::SignalRanking::expectedReturn;
    double minimum = 0;
    quorla::ChartScale scale = quorla::ChartScale::linear;
    std::optional<std::string> symbol;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    AppAppearance appearance = AppAppearance::dark;
    bool share = false;
    std::optional<quorla::TechnicalTimeframe> timeframe;
    std::optional<quorla::TechnicalPatternKind> kind;
    std::optional<quorla::TechnicalPatternStatus> state;
    double quality = ChartPatternModel::kDefaultMinimumQuality;
    std::optional<std::string> search;
};

// Reads the options; fails only when the image or the database is not named.
Options options(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

// --render-screen-preview <out.png> --database <history.sqlite> [options]: one main-window screen (and its
// CSV beside it), or with --share-preview the selected formation's share image.
void render(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

} // namespace orvanel::ScreenPreview
