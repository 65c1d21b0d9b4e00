/*
 * Tests the shared view widgets and their pure helpers: palette colours in both appearances, the
 * appearance state and its scoped override, the brand logo tile, price text, sparkline geometry
 * and scale lookup, the horizon picker, metric cards, wrapped painted text, and the asset icon
 * face chooser with its logo cache. Widget tests call test::application() first, so an offscreen
 * QApplication exists and any Qt warning fails the test. Appearance state is process-wide. Tests
 * that change it either set the system preference back to light at the end or use
 * AppearanceState::ScopedOverride, so the light colours are resolved whatever the system prefers.
 */
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/BrandLogo.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PriceChartScale.hpp"
#include "Widgets/PriceText.hpp"
#include "Widgets/SharedViews.hpp"
#include "Widgets/Sparkline.hpp"
#include "Widgets/SystemColors.hpp"

#include "ShellTestSupport.hpp"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <limits>

namespace orvanel {
namespace {

// Each row pairs an adaptive colour with its expected light and dark 0xRRGGBB value.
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
        // rgb() carries an alpha byte on top, so it is masked off and only the three colour
        // channels are compared.
        EXPECT_EQ(row.color.resolve(false).rgb() & 0xFFFFFF, row.light);
        EXPECT_EQ(row.color.resolve(true).rgb() & 0xFFFFFF, row.dark);
    }
    // colorFromRgb splits 0xRRGGBB into float channels. The red byte 0x15 is 21, so red must be
    // 21/255, rounded to float precision first as the expectation shows.
    const QColor mint = colorFromRgb(0x157A52);
    EXPECT_DOUBLE_EQ(mint.redF(), static_cast<float>(21 / 255.0));
    // The top of the range must land exactly on 1.0 in every channel, so white built from bytes
    // equals white built from floats.
    EXPECT_EQ(colorFromRgb(0xFFFFFF), QColor::fromRgbF(1, 1, 1));
}

TEST(Palette, AppearanceChoiceAndScopedOverride) {
    // Start from a light system preference so the explicit dark choice below is what makes ink
    // dark.
    AppearanceState::setSystemPrefersDark(false);
    AppearanceState::setChoice(AppAppearance::dark);
    EXPECT_EQ(Palette::ink.resolve().rgb() & 0xFFFFFF, 0x191B1Fu);
    // With the system choice, isDark simply follows setSystemPrefersDark, false then true.
    AppearanceState::setChoice(AppAppearance::system);
    EXPECT_FALSE(AppearanceState::isDark());
    AppearanceState::setSystemPrefersDark(true);
    EXPECT_TRUE(AppearanceState::isDark());
    {
        // The override forces light only inside this block, and leaving it restores the
        // system-driven dark result checked next.
        AppearanceState::ScopedOverride light(false);
        EXPECT_FALSE(AppearanceState::isDark());
    }
    EXPECT_TRUE(AppearanceState::isDark());
    // The preference is put back to light for the tests that follow, since AppearanceState
    // outlives this test.
    AppearanceState::setSystemPrefersDark(false);
}

TEST(Palette, ColorSchemeOfEachAppearance) {
    // Only the explicit choices map to a ColorScheme; the system choice yields no scheme at all.
    EXPECT_EQ(colorScheme(AppAppearance::system), std::nullopt);
    EXPECT_EQ(colorScheme(AppAppearance::light), ColorScheme::light);
    EXPECT_EQ(colorScheme(AppAppearance::dark), ColorScheme::dark);
}

// With no image the logo still keeps its full 28x28 square and paints one flat colour, which then
// serves as the background reference for the shipped logo.
TEST(BrandLogo, KeepsItsSquareWithoutAnImage) {
    test::application();
    BrandLogo empty(28, std::nullopt);
    EXPECT_EQ(empty.size(), QSize(28, 28));
    const QImage blank = empty.grab().toImage();
    const QRgb background = blank.pixel(0, 0);
    // The top-edge midpoint, the centre and the bottom-right corner all match the top-left pixel.
    for (const QPoint point : {QPoint(14, 0), QPoint(14, 14), QPoint(27, 27)}) EXPECT_EQ(blank.pixel(point), background);

    // The shipped mark fills the rounded tile: the tile's corners keep the background, its edges don't.
    ASSERT_TRUE(BrandAssets::logo().has_value());
    BrandLogo logo(28);
    const QImage shown = logo.grab().toImage();
    // The corner stays background because the tile is rounded, while the top-edge midpoint and a
    // left-edge point at mid-height are covered by the mark.
    EXPECT_EQ(shown.pixel(0, 0), background);
    EXPECT_NE(shown.pixel(14, 0), background);
    EXPECT_NE(shown.pixel(1, 14), background);
}

TEST(PriceText, UsEnglish) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // These cases fix the output: 0.5 and -3 come out with four decimals, while 1 and 1234.5 come
    // out with two, the latter with a US thousands comma.
    EXPECT_EQ(priceText(0.5, us), "0.5000");
    EXPECT_EQ(priceText(1, us), "1.00");
    EXPECT_EQ(priceText(1234.5, us), "1,234.50");
    EXPECT_EQ(priceText(-3, us), "-3.0000");
}

TEST(Sparkline, Geometry) {
    using Kind = SparklineDrawing::Kind;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // sparklineDrawing lays values into a width x height box, here 100x40. A single value draws
    // nothing, and a zero on the log scale or any NaN gives the unavailable note instead of a
    // line.
    EXPECT_EQ(sparklineDrawing({5}, quorla::ChartScale::linear, 100, 40).kind, Kind::nothing);
    EXPECT_EQ(sparklineDrawing({1, 0, 2}, quorla::ChartScale::logarithmic, 100, 40).kind, Kind::unavailableText);
    EXPECT_EQ(sparklineDrawing({1, nan, 2}, quorla::ChartScale::linear, 100, 40).kind, Kind::unavailableText);

    // A flat series lies on the bottom margin, y = 38, two pixels above the 40-pixel bottom. Its
    // three points spread over the full width, so the middle one sits at x = 50.
    const auto flat = sparklineDrawing({2, 2, 2}, quorla::ChartScale::linear, 100, 40);
    ASSERT_EQ(flat.kind, Kind::line);
    for (const auto& point : flat.points) EXPECT_DOUBLE_EQ(point.y(), 38);
    EXPECT_DOUBLE_EQ(flat.points[1].x(), 50);

    // On the log scale 1, 10 and 100 are evenly spaced. 1 goes to the bottom margin (38), 100 to
    // the top margin (2), and 10 to the middle (20), within floating error from the logarithms.
    const auto log = sparklineDrawing({1, 10, 100}, quorla::ChartScale::logarithmic, 100, 40);
    ASSERT_EQ(log.points.size(), 3u);
    EXPECT_DOUBLE_EQ(log.points[0].y(), 38);
    EXPECT_NEAR(log.points[1].y(), 20, 1e-9);
    EXPECT_DOUBLE_EQ(log.points[2].y(), 2);
}

TEST(HorizonPicker, TooltipsAndSelectionStyle) {
    test::application();
    // Tooltips spell horizons out in months, adding the year form only for twelve months, so ten
    // years reads as 120 months.
    EXPECT_EQ(horizonTooltip(quorla::Horizon::twelveMonths), "12 months / 1 year");
    EXPECT_EQ(horizonTooltip(quorla::Horizon::sixMonths), "6 months");
    EXPECT_EQ(horizonTooltip(quorla::Horizon::tenYears), "120 months");
    // One segment per horizon in the order given, with six months as the starting selection.
    HorizonPicker picker({quorla::Horizon::threeMonths, quorla::Horizon::sixMonths, quorla::Horizon::twelveMonths},
                         quorla::Horizon::sixMonths);
    const auto& segments = picker.segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1]->toolTip(), "6 months");
    EXPECT_EQ(segments[2]->toolTip(), "12 months / 1 year");
    // Only the current segment gets the primary text colour and a background (the raised colour);
    // the others are muted with no background.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool current = i == 1;
        EXPECT_EQ(segments[i]->isCurrent(), current);
        EXPECT_EQ(segments[i]->foreground().light, (current ? Palette::primaryText : Palette::muted).light);
        EXPECT_EQ(segments[i]->background().has_value(), current);
    }
    EXPECT_EQ(segments[1]->background()->light, Palette::raised.light);

    // A press reports its horizon, also the current one; the owner shows what it stored.
    std::vector<quorla::Horizon> picked;
    // A press emits picked even for the horizon already current. The highlight is moved by
    // setSelection, which the test calls as an owner would.
    QObject::connect(&picker, &HorizonPicker::picked, [&](quorla::Horizon h) { picked.push_back(h); });
    segments[2]->click();
    segments[1]->click();
    EXPECT_EQ(picked, (std::vector{quorla::Horizon::twelveMonths, quorla::Horizon::sixMonths}));
    EXPECT_TRUE(segments[1]->isCurrent());
    EXPECT_FALSE(segments[2]->isCurrent());
    picker.setSelection(quorla::Horizon::twelveMonths);
    EXPECT_TRUE(segments[2]->isCurrent());
    EXPECT_FALSE(segments[1]->isCurrent());
}

TEST(Sparkline, ReadsTheChartScaleSetAboveIt) {
    test::application();
    QWidget window;
    QWidget middle(&window);
    Sparkline line(&middle);
    // priceChartScale takes the nearest scale set on the widget or an ancestor, and linear when
    // none is set. The window's log setting reaches the line through middle, until a setting on
    // middle overrides it.
    EXPECT_EQ(priceChartScale(&line), quorla::ChartScale::linear);
    setPriceChartScale(&window, quorla::ChartScale::logarithmic);
    EXPECT_EQ(priceChartScale(&line), quorla::ChartScale::logarithmic);
    setPriceChartScale(&middle, quorla::ChartScale::linear);
    EXPECT_EQ(priceChartScale(&line), quorla::ChartScale::linear);

    // On the log scale a zero leaves only the note, drawn in the muted colour; a line is drawn in its colour.
    line.resize(120, 40);
    // A 120x40 line in the down colour. The light override fixes which palette value countColor
    // should look for.
    line.setColor(Palette::down);
    line.setValues({1, 10, 100});
    setPriceChartScale(&middle, quorla::ChartScale::logarithmic);
    AppearanceState::ScopedOverride light(false);
    // More than 20 pixels of the line colour show the line was drawn. After a zero is put in on
    // the log scale, no line colour remains and muted pixels of the note appear instead.
    EXPECT_GT(test::countColor(line.grab().toImage(), Palette::down.light), 20);
    line.setValues({1, 0, 100});
    const QImage note = line.grab().toImage();
    EXPECT_EQ(test::countColor(note, Palette::down.light), 0);
    EXPECT_GT(test::countColor(note, Palette::muted.light), 10);
}

TEST(MetricCard, LongNoteStaysOnOneLine) {
    test::application();
    AppearanceState::ScopedOverride light(false);
    // A 200-character note must not wrap, so at 260 pixels wide the card keeps its hint height of
    // 54.
    MetricCard card("TOP PICKS", "+12.40%", QString(200, 'n'), "chart.bar.xaxis", Palette::mint);
    card.resize(260, card.sizeHint().height());
    const QImage image = card.grab().toImage();
    test::saveRender(image, "metric-card.png");
    EXPECT_EQ(image.height(), 54);
    // Badge icons are 45 pixels for one value of the flag and 30 for the other.
    EXPECT_EQ(AssetBadge::iconSize(false), 45);
    EXPECT_EQ(AssetBadge::iconSize(true), 30);
}

TEST(PaintedText, WrappedUnderAMaximumWidthShowsEveryLine) {
    test::application();
    // A centred hint narrower than its column, as the screens' empty states hold them.
    QWidget page;
    // A wrapped hint capped at 350 pixels, centred in a column of a 740-pixel page. The layout
    // must give it the full 350 and enough height for every wrapped line.
    auto* column = new QVBoxLayout(&page);
    auto* hint = new PaintedText(QString("Only starred assets are shown while the Watchlist filter is on. Click Watchlist "
                                         "in the sidebar or Reset filters to see every asset."),
                                 {12}, Palette::muted, &page);
    hint->setWrapping(true);
    hint->setMaximumWidth(350);
    column->addStretch(1);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    page.resize(740, 500);
    page.show();
    // Showing and pumping events lets the layout finish before the sizes are read.
    test::processEvents();
    EXPECT_EQ(hint->width(), 350);
    // Three lines at 350 points, all of them with room.
    EXPECT_GT(hint->height(), 2 * hint->sizeHint().height());
    EXPECT_GE(hint->height(), hint->heightForWidth(350));
}

TEST(AssetIdentityIcon, FaceChoice) {
    test::application();
    // Each row gives a symbol and its category, then the face chooseIconFace must pick: its kind,
    // its text and its symbol image name, empty when there is none.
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
        // Known futures get a short label, with or without an image. An unknown or lower-case
        // future keeps its raw symbol under a box image. Indexes and stocks show initials, a
        // crypto pair loses its part after the dash, and a stock is cut to three characters, with
        // the combining accent kept with its letter.
        const auto face = chooseIconFace(QString::fromUtf8(row.symbol), row.category);
        EXPECT_EQ(face.kind, row.kind) << row.symbol;
        EXPECT_EQ(face.text, QString::fromUtf8(row.text)) << row.symbol;
        EXPECT_EQ(face.symbolImage, QString::fromUtf8(row.image)) << row.symbol;
    }
    // Badge colours can come from the system colours as well as from the app palette.
    EXPECT_EQ(commodityBadge("GC=F").color.light, SystemColors::orange.light);
    EXPECT_EQ(commodityBadge("CT=F").color.light, Palette::teal.light);
}

TEST(AssetIdentityIcon, LogosWinAndAreReadOnce) {
    test::application();
    // A logo beats the fallback faces; here the upper-case gold future has one.
    const auto gold = chooseIconFace("GC=F", quorla::AssetClass::commodities);
    EXPECT_EQ(gold.kind, IconFace::Kind::logo);
    // darkBacking is set per logo: on for this one, off for the stock below.
    EXPECT_TRUE(gold.darkBacking);
    const int reads = AssetLogoCache::readCount();
    const auto apple = chooseIconFace("AAPL", quorla::AssetClass::stocks);
    EXPECT_EQ(apple.kind, IconFace::Kind::logo);
    EXPECT_FALSE(apple.darkBacking);
    // A second lookup of the same logo comes from the cache, so the read count rises by one only.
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
