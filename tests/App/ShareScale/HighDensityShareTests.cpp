/*
 * Checks that a chart share card, rendered while the screen scale factor is doubled, still comes
 * out as a 1200 by 800 pixel PNG with a white corner under the light scheme.
 */
#include "Detail/DetailShare.hpp"
#include "Shell/ChartShareCard.hpp"

#include "App/Detail/DetailFixtures.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

// A screen of device pixel ratio 2 for the whole program: the application reads the factor when it starts.
const bool kDoubleDensity = qputenv("QT_SCALE_FACTOR", "2");
// Defined after the scale setting, because globals in one file are initialised in the order they
// are defined.
const auto* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new orvanel::test::ApplicationEnvironment);

namespace orvanel {
namespace {

TEST(HighDensityShare, CardStaysTwelveHundredByEightHundredPixels) {
    ASSERT_TRUE(kDoubleDensity);
    test::app();
    // Without this check, a scale setting that did not take effect would let the size check pass
    // at ratio 1 and prove nothing.
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2);
    test::ChartFixture f;
    const quorla::ScreenResult result(f.asset, f.pattern, std::nullopt, {});
    const auto request = detailShareRequest(result, {}, quorla::Date::now());
    ChartShareCard card(f.asset, request.title, request.summary, request.note, request.date, request.chart(), false,
                        test::day("2025-01-01"));
    const auto image = QImage::fromData(ChartShareRenderer::png(card, ColorScheme::light), "PNG");
    EXPECT_EQ(image.size(), QSize(1200, 800));
    EXPECT_EQ(image.pixelColor(3, 3), QColor("#FFFFFF"));
}

} // namespace
} // namespace orvanel
