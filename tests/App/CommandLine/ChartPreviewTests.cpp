// The chart preview card: its texts from a result, and the mode as a process over the built seed.
#include "CommandLine/ChartPreview.hpp"

#include "Store/ArchiveTestSupport.hpp"
#include "Store/HistoryStore.hpp"
#include "Widgets/Palette.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanel {
namespace {

using test::IsolatedFolder;
using test::orvanel;

// The projected path runs from 1.0 to 1.0 + projected, so projected is the fractional change a
// chip shows: -0.0312 becomes -3.12%.
quorla::Match match(const std::string& symbol, double similarity, double projected,
                    std::optional<quorla::StrictMatchMetrics> strict = std::nullopt) {
    const auto start = *quorla::Dates::parse("2019-02-01");
    const auto end = *quorla::Dates::parse("2019-07-31");
    return quorla::Match(start, end, end, similarity, 0.1, {1.0, 1.0}, {1.0, 1.0 + projected}, "Stocks:" + symbol,
                         symbol, symbol + " Corp", quorla::AssetClass::stocks, 1, strict);
}

TEST(ChartPreviewContent, ChipsAndTextsFollowTheInputs) {
    quorla::StrictMatchMetrics strict;
    strict.correlation = 0.9123;
    quorla::PatternResult pattern;
    const double inf = std::numeric_limits<double>::infinity();
    // Rows cover zero, negative with a strict metric, infinite and NaN projections.
    pattern.matches = {match("AAA", 0.8765, 0), match("BBB", 0.5, -0.0312, strict), match("CCC", 0.5, inf),
                       match("DDD", 0.5, std::nan(""))};
    // Six more matches make ten, so the tenth heading shows the numbering past nine.
    for (int i = 0; i < 6; ++i) pattern.matches.push_back(match("M" + std::to_string(i), 0.5, 0.01));
    quorla::Asset asset("XYZ", "Xyz", quorla::AssetClass::stocks, "USD", {}, "Yahoo Finance", "close", false);

    const auto content = chartPreviewContent(asset, pattern, quorla::ChartScale::logarithmic);
    EXPECT_EQ(content.title, QString::fromUtf8("XYZ · Historical matches & projections"));
    EXPECT_EQ(content.horizons, QString::fromUtf8("6M → 6M   ·   LOG"));
    EXPECT_EQ(content.source, QString::fromUtf8("Source: Yahoo Finance · as of ")) << "no bars, no day";
    EXPECT_TRUE(content.note.startsWith("Historical paths rebased to the latest XYZ price."));

    // A strict metric swaps the similarity for correlation as a shape share (0.9123 gives 91.2%);
    // without one, similarity shows one decimal (0.8765 gives 0.9). Zero and infinite projections
    // take mint, negative and NaN take down.
    const struct {
        QString heading, similarity, projected;
        AdaptiveColor color;
    } expected[] = {
        {"01   AAA", "0.9 similarity", "+0.00%", Palette::mint},
        {"02   BBB", "91.2% shape", "-3.12%", Palette::down},
        {"03   CCC", "0.5 similarity", QString::fromUtf8("—"), Palette::mint},
        {"04   DDD", "0.5 similarity", QString::fromUtf8("—"), Palette::down},
    };
    // Every match becomes a chip, so ten matches give ten chips.
    ASSERT_EQ(content.chips.size(), 10u);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(content.chips[i].heading, expected[i].heading);
        EXPECT_EQ(content.chips[i].similarity, expected[i].similarity);
        EXPECT_EQ(content.chips[i].projected, expected[i].projected);
        EXPECT_EQ(content.chips[i].projectedColor.resolve(true), expected[i].color.resolve(true)) << i;
    }
    EXPECT_EQ(content.chips[0].period, QString::fromUtf8("2019-02-01 → 2019-07-31"));
    EXPECT_EQ(content.chips[9].heading, "010   M5");
}

TEST(ChartPreviewMode, SeedWithoutAaplPreviewsTheFirstStoredAsset) {
    IsolatedFolder folder;
    const auto seed = QString::fromStdString(
        (std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite").string());
    const auto image = folder / "preview.png";
    const auto run = orvanel({"--render-chart-preview", QString::fromStdString(image.string()), "--database", seed},
                             folder / "home", std::nullopt);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The seed run names five matched assets and its agreement counts add up to those five.
    EXPECT_EQ(run.out, "Rendered Linear chart: WMT, INTC, MMM, MRK, IBM\n"
                       "Policy: five closest shapes; forecast: true\n"
                       "Agreement: 4 up / 1 down / 0 flat out of 5\n");
    const QImage png(QString::fromStdString(image.string()));
    EXPECT_EQ(png.width(), ChartPreview::kWidth);
    EXPECT_GT(png.height(), 900);
    EXPECT_EQ(png.pixelColor(2, 2), QColor(0x19, 0x1B, 0x1F));

    // --chart-log placed before the mode flag still switches the chart to the log scale.
    const auto log = orvanel({"--chart-log", "--render-chart-preview", QString::fromStdString(image.string()),
                              "--database", seed},
                             folder / "home", std::nullopt);
    EXPECT_EQ(log.out.substr(0, log.out.find(':')), "Rendered Log chart");
}

TEST(ChartPreviewMode, FailuresSayWhy) {
    IsolatedFolder folder;
    // Constructing the store creates empty.sqlite, a database with no history, for the second
    // case.
    quorla::HistoryStore(folder / "empty.sqlite", false);
    const auto image = QString::fromStdString((folder / "preview.png").string());
    const struct {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {{"--render-chart-preview", image}, "Specify --render-chart-preview output.png --database history.sqlite\n"},
        {{"--render-chart-preview", image, "--database", QString::fromStdString((folder / "empty.sqlite").string())},
         "No price history available\n"},
    };
    // Each failure exits with 1, prints its message and leaves no image behind.
    for (const auto& c : cases) {
        const auto run = orvanel(c.arguments, folder / "home", std::nullopt);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder / "preview.png"));
    }
}

} // namespace
} // namespace orvanel
