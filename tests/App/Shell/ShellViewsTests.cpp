#include "Shell/AssetIdentityIcon.hpp"
#include "Shell/Palette.hpp"
#include "Shell/PriceText.hpp"
#include "Shell/SharedViews.hpp"
#include "Shell/Sparkline.hpp"
#include "Shell/SystemColors.hpp"

#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <limits>

namespace orvanel {
namespace {

// The logo catalog is read once per process, so this executable's resources are laid out before any test.
struct LogoResources {
    quorla::test::TempDir root;
    std::optional<quorla::ResourceLocator::ScopedOverride> scoped;
    LogoResources() {
        quorla::test::writeFile(root / "app/asset-logos.json", R"({"entries":{
            "Commodities:GC=F":{"file":"gold.png","source":"test","needsDarkBackground":true},
            "Stocks:AAPL":{"file":"apple.png","source":"test"},
            "Stocks:BAD":{"file":"broken.png","source":"test"},
            "Stocks:ESC":{"file":"../apple.png","source":"test"}}})");
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        std::filesystem::create_directories(root / "app/AssetLogos");
        image.save(QString::fromStdString((root / "app/AssetLogos/gold.png").string()));
        image.save(QString::fromStdString((root / "app/AssetLogos/apple.png").string()));
        quorla::test::writeFile(root / "app/AssetLogos/broken.png", "not an image");
        scoped.emplace(root / "app", quorla::ResourceLocator::coreDirectory());
    }
};
const LogoResources& logoResources() {
    static LogoResources resources;
    return resources;
}
const bool logoResourcesReady = (logoResources(), true);

QApplication& app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

TEST(Palette, PairsAndAliases) {
    const struct {
        AdaptiveColor color;
        std::uint32_t light, dark;
    } table[] = {
        {Palette::ink, 0xFFFFFF, 0x191B1F},       {Palette::panel, 0xF5F6F7, 0x22252A},
        {Palette::sidebar, 0xF8F9FA, 0x141619},   {Palette::raised, 0xECEEF1, 0x30343B},
        {Palette::line, 0xE2E5E9, 0x33373E},      {Palette::primaryText, 0x222428, 0xF1F3F5},
        {Palette::muted, 0x646B75, 0xA5ADB8},     {Palette::action, 0x222428, 0xF1F3F5},
        {Palette::onAction, 0xFFFFFF, 0x191B1F},  {Palette::selection, 0xE9ECF0, 0x2B3038},
        {Palette::mint, 0x157A52, 0x6DCEA2},      {Palette::down, 0xBD3F4B, 0xF28C95},
        {Palette::sky, 0x356BB5, 0x8AAFE8},       {Palette::lilac, 0x805FB4, 0xBAA1E0},
        {Palette::amber, 0x926319, 0xDFC080},     {Palette::rose, 0xAB4F80, 0xDB99BD},
        {Palette::teal, 0x237D83, 0x80C9CE},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.color.resolve(false).rgb() & 0xFFFFFF, row.light);
        EXPECT_EQ(row.color.resolve(true).rgb() & 0xFFFFFF, row.dark);
    }
    const QColor mint = colorFromRgb(0x157A52);
    EXPECT_DOUBLE_EQ(mint.redF(), static_cast<float>(21 / 255.0));
    EXPECT_EQ(colorFromRgb(0xFFFFFF), QColor::fromRgbF(1, 1, 1));
}

TEST(Palette, AppearanceChoiceAndScopedOverride) {
    AppearanceState::setSystemPrefersDark(false);
    AppearanceState::setChoice(AppAppearance::dark);
    EXPECT_EQ(Palette::ink.resolve().rgb() & 0xFFFFFF, 0x191B1Fu);
    AppearanceState::setChoice(AppAppearance::system);
    EXPECT_FALSE(AppearanceState::isDark());
    AppearanceState::setSystemPrefersDark(true);
    EXPECT_TRUE(AppearanceState::isDark());
    {
        AppearanceState::ScopedOverride light(false);
        EXPECT_FALSE(AppearanceState::isDark());
    }
    EXPECT_TRUE(AppearanceState::isDark());
    AppearanceState::setSystemPrefersDark(false);
}

TEST(PriceText, UsEnglish) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(priceText(0.5, us), "0.5000");
    EXPECT_EQ(priceText(1, us), "1.00");
    EXPECT_EQ(priceText(1234.5, us), "1,234.50");
    EXPECT_EQ(priceText(-3, us), "-3.0000");
}

TEST(Sparkline, Geometry) {
    using Kind = SparklineDrawing::Kind;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sparklineDrawing({5}, quorla::ChartScale::linear, 100, 40).kind, Kind::nothing);
    EXPECT_EQ(sparklineDrawing({1, 0, 2}, quorla::ChartScale::logarithmic, 100, 40).kind, Kind::unavailableText);
    EXPECT_EQ(sparklineDrawing({1, nan, 2}, quorla::ChartScale::linear, 100, 40).kind, Kind::unavailableText);

    const auto flat = sparklineDrawing({2, 2, 2}, quorla::ChartScale::linear, 100, 40);
    ASSERT_EQ(flat.kind, Kind::line);
    for (const auto& point : flat.points) EXPECT_DOUBLE_EQ(point.y(), 38);
    EXPECT_DOUBLE_EQ(flat.points[1].x(), 50);

    const auto log = sparklineDrawing({1, 10, 100}, quorla::ChartScale::logarithmic, 100, 40);
    ASSERT_EQ(log.points.size(), 3u);
    EXPECT_DOUBLE_EQ(log.points[0].y(), 38);
    EXPECT_NEAR(log.points[1].y(), 20, 1e-9);
    EXPECT_DOUBLE_EQ(log.points[2].y(), 2);
}

TEST(HorizonPicker, TooltipsAndSelectionStyle) {
    app();
    EXPECT_EQ(horizonTooltip(quorla::Horizon::twelveMonths), "12 months / 1 year");
    EXPECT_EQ(horizonTooltip(quorla::Horizon::sixMonths), "6 months");
    EXPECT_EQ(horizonTooltip(quorla::Horizon::tenYears), "120 months");
    HorizonPicker picker({quorla::Horizon::threeMonths, quorla::Horizon::sixMonths, quorla::Horizon::twelveMonths},
                         quorla::Horizon::sixMonths);
    quorla::Horizon chosen = quorla::Horizon::sixMonths;
    QObject::connect(&picker, &HorizonPicker::selectionChanged, [&](quorla::Horizon h) { chosen = h; });
    picker.segments()[2]->click();
    EXPECT_EQ(chosen, quorla::Horizon::twelveMonths);
    EXPECT_EQ(picker.selection(), quorla::Horizon::twelveMonths);
}

TEST(AssetIdentityIcon, FaceChoice) {
    app();
    const struct {
        const char* symbol;
        quorla::AssetClass category;
        IconFace::Kind kind;
        const char* text;
        const char* image;
    } table[] = {
        {"HG=F", quorla::AssetClass::commodities, IconFace::Kind::commodity, "Cu", ""},
        {"CL=F", quorla::AssetClass::commodities, IconFace::Kind::commodity, "WTI", "drop.fill"},
        {"ZZ=F", quorla::AssetClass::commodities, IconFace::Kind::commodity, "ZZ=F", "shippingbox.fill"},
        {"gc=f", quorla::AssetClass::commodities, IconFace::Kind::commodity, "gc=f", "shippingbox.fill"},
        {"SPX", quorla::AssetClass::indexes, IconFace::Kind::initials, "S&P", ""},
        {"STOXX50E", quorla::AssetClass::indexes, IconFace::Kind::initials, "STOXX50E", ""},
        {"BTC-USD", quorla::AssetClass::crypto, IconFace::Kind::initials, "BTC", ""},
        {"GE", quorla::AssetClass::stocks, IconFace::Kind::initials, "GE", ""},
        {"e\u0301xyz", quorla::AssetClass::stocks, IconFace::Kind::initials, "e\u0301xy", ""},
    };
    for (const auto& row : table) {
        const auto face = chooseIconFace(QString::fromUtf8(row.symbol), row.category);
        EXPECT_EQ(face.kind, row.kind) << row.symbol;
        EXPECT_EQ(face.text, QString::fromUtf8(row.text)) << row.symbol;
        EXPECT_EQ(face.symbolImage, QString::fromUtf8(row.image)) << row.symbol;
    }
    EXPECT_EQ(commodityBadge("GC=F").color.light, SystemColors::orange.light);
    EXPECT_EQ(commodityBadge("CT=F").color.light, Palette::teal.light);
}

TEST(AssetIdentityIcon, LogosWinAndAreReadOnce) {
    app();
    const auto gold = chooseIconFace("GC=F", quorla::AssetClass::commodities);
    EXPECT_EQ(gold.kind, IconFace::Kind::logo);
    EXPECT_TRUE(gold.darkBacking);
    const int reads = AssetLogoCache::readCount();
    const auto apple = chooseIconFace("AAPL", quorla::AssetClass::stocks);
    EXPECT_EQ(apple.kind, IconFace::Kind::logo);
    EXPECT_FALSE(apple.darkBacking);
    chooseIconFace("AAPL", quorla::AssetClass::stocks);
    EXPECT_EQ(AssetLogoCache::readCount(), reads + 1);

    // An unreadable file falls back and is tried again next time; an escaping name is never read.
    EXPECT_EQ(chooseIconFace("BAD", quorla::AssetClass::stocks).kind, IconFace::Kind::initials);
    EXPECT_EQ(chooseIconFace("BAD", quorla::AssetClass::stocks).text, "BAD");
    EXPECT_EQ(AssetLogoCache::readCount(), reads + 3);
    EXPECT_EQ(chooseIconFace("ESC", quorla::AssetClass::stocks).kind, IconFace::Kind::initials);
    EXPECT_EQ(AssetLogoCache::readCount(), reads + 3);
}

} // namespace
} // namespace orvanel
