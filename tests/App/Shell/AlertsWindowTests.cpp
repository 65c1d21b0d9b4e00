#include "Alerts/AlertsDiagnostics.hpp"
#include "Alerts/AlertsView.hpp"
#include "Models/AlertsModel.hpp"

#include "ShellTestSupport.hpp"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

TEST(AlertsWindow, PreviewRendersBothStatesInBothAppearances) {
    test::application();
    for (const bool connected : {false, true})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(connected ? "connected" : "not connected") + (dark ? " dark" : " light"));
            const QImage image = AlertsDiagnostics::renderPreview(connected, dark);
            test::saveRender(image, std::string("alerts-") + (connected ? "connected" : "unconnected") + "-" +
                                        (dark ? "dark" : "light") + ".png");
            ASSERT_EQ(image.size(), QSize(650, 750));
            EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, dark ? 0x191B1Fu : 0xFFFFFFu);
            const int mint = test::countColor(image, dark ? 0x6DCEA2 : 0x157A52);
            if (connected) EXPECT_GT(mint, 20) << "the Connected badge";
            else EXPECT_EQ(mint, 0);
        }
}

TEST(AlertsWindow, QualityOptionsAndAssetTypeToggles) {
    const std::vector<int> standard{50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
    EXPECT_EQ(AlertsView::qualityOptions(70), standard);
    auto odd = standard;
    odd.push_back(67);
    EXPECT_EQ(AlertsView::qualityOptions(67), odd);

    using Categories = std::vector<std::string>;
    EXPECT_EQ(AlertsView::toggledCategories({"Stocks", "Crypto"}, "Stocks", false), Categories{"Crypto"});
    EXPECT_EQ(AlertsView::toggledCategories({"Crypto"}, "Stocks", true), (Categories{"Crypto", "Stocks"}));
    EXPECT_EQ(AlertsView::toggledCategories({"Stocks", "Crypto", "Stocks"}, "Stocks", false), Categories{"Crypto"});
}

} // namespace
} // namespace orvanel
