/*
 * Covers the store's value types. These are asset identity and derived figures, strict
 * calendar-day parsing and month arithmetic on Date, the raw values and labels of the
 * enumerations, chart-scale transforms, and JSON round-tripping of Asset and PriceBar. makeAsset
 * fixes every field except category, symbol and bars, so each test varies only what it checks.
 */
#include "Store/Asset.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Dates.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorla {
namespace {

// Dereferences the parse result unchecked, so only valid canonical days may be passed.
Date day(const char* text) { return *Dates::parse(text); }

Asset makeAsset(AssetClass category, std::string symbol, std::vector<PriceBar> bars = {}) {
    return Asset(std::move(symbol), "Name", category, "USD", std::move(bars), "Test", "close", false);
}

// The id is the category label, a colon, then the symbol verbatim, with its inner colons and
// surrounding spaces kept.
TEST(Asset, IdKeepsTheSymbolUnchanged) {
    EXPECT_EQ(makeAsset(AssetClass::crypto, "BTC:USD spot").id(), "Crypto:BTC:USD spot");
    EXPECT_EQ(makeAsset(AssetClass::commodities, " gc ").id(), "Commodities: gc ");
}

TEST(Asset, LatestAndYears) {
    EXPECT_EQ(makeAsset(AssetClass::stocks, "A").latest(), 0);
    EXPECT_EQ(makeAsset(AssetClass::stocks, "A").years(), 0);
    EXPECT_EQ(makeAsset(AssetClass::stocks, "A", {{day("2020-01-01"), 5}}).years(), 0);
    const auto asset = makeAsset(AssetClass::stocks, "A", {{day("2020-01-01"), 5}, {day("2021-01-01"), 7}});
    EXPECT_EQ(asset.latest(), 7);
    // Years is the span from the first to the last bar divided by a 365.25-day year of 31,557,600
    // seconds. Because 2020 is a leap year the two bars are 366 days apart, and with fewer than
    // two bars the result is 0.
    EXPECT_DOUBLE_EQ(asset.years(), 366.0 * 86400 / 31'557'600);
}

// Repair applies only to a stock whose source is Marketstack and whose adjustment text matches
// exactly. Changing the category, or only the last character of the text, turns it off.
TEST(Asset, CorporateActionRepairNeedsTheExactMarketstackStock) {
    auto asset = makeAsset(AssetClass::stocks, "A");
    asset.source = "Marketstack";
    asset.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    EXPECT_TRUE(asset.needsCorporateActionRepair());
    asset.category = AssetClass::indexes;
    EXPECT_FALSE(asset.needsCorporateActionRepair());
    asset.category = AssetClass::stocks;
    asset.adjustment.back() = 'Y';
    EXPECT_FALSE(asset.needsCorporateActionRepair());
}

TEST(Dates, ParseAcceptsOnlyCanonicalExistingDays) {
    // Parsing is strict: zero-padded fields, no surrounding whitespace, a separator of dashes, and
    // a day that exists in the calendar.
    for (const char* bad : {"2024-02-30", "2024-2-03", "2024-02-3", "2024-02-03 ", " 2024-02-03", "2023-02-29",
                            "2024/02/03", "", "abcd-ef-gh", "2024-13-01", "2024-00-10"})
        EXPECT_FALSE(Dates::parse(bad)) << bad;
    for (const char* good : {"2024-02-29", "1969-12-31", "1900-01-01", "2001-01-01"}) {
        const auto parsed = Dates::parse(good);
        ASSERT_TRUE(parsed) << good;
        EXPECT_EQ(Dates::string(*parsed), good);
        // Accepted days round-trip through string and fall on a whole UTC day, even before 1970.
        EXPECT_EQ(std::fmod(parsed->unixSeconds(), 86400.0), 0.0);
    }
    // Date counts seconds from 2001-01-01, so that day is zero, while unixSeconds counts from
    // 1970.
    EXPECT_EQ(day("2001-01-01").secondsSinceReferenceDate, 0.0);
}

TEST(Dates, DayNumbersFloorBefore1970) {
    // Day numbers round down, so one second before the Unix epoch is day -1, and 86399.5 seconds
    // is still day 0.
    EXPECT_EQ(Dates::dayNumber(Date::fromUnixSeconds(-1)), -1);
    EXPECT_EQ(Dates::dayNumber(Date::fromUnixSeconds(86399.5)), 0);
    EXPECT_EQ(Dates::string(Dates::fromDayNumber(-1)), "1969-12-31");
}

TEST(Dates, MonthArithmeticClampsAndKeepsTimeOfDay) {
    // Month steps clamp to the last day of the target month and keep the time of day. So 31
    // January 2023 at 13:00:05 plus one month is 28 February at 13:00:05.
    const auto jan31 = day("2023-01-31").addingSeconds(3600 * 13 + 5);
    const auto feb = Dates::month(jan31, 1);
    EXPECT_EQ(Dates::string(feb), "2023-02-28");
    EXPECT_EQ(feb.secondsSince(day("2023-02-28")), 3600 * 13 + 5);
    EXPECT_EQ(Dates::string(Dates::month(day("2024-03-31"), -1)), "2024-02-29");
    EXPECT_EQ(Dates::string(Dates::month(day("2024-05-15"), -1200)), "1924-05-15");
    // Crossing a year end: November 1965 plus three months is February 1966, clamped from the 30th
    // to the 28th.
    EXPECT_EQ(Dates::string(Dates::month(day("1965-11-30"), 3)), "1966-02-28");
}

TEST(Enumerations, RawValuesAndLabels) {
    EXPECT_EQ(label(AssetClass::commodities), "Commodities");
    EXPECT_EQ(icon(AssetClass::crypto), "bitcoinsign.circle");
    // AssetClass raw values are exact text: Indexes is accepted, while lower-case stocks is
    // refused.
    EXPECT_FALSE(fromRawValue<AssetClass>("stocks"));
    EXPECT_EQ(fromRawValue<AssetClass>("Indexes"), AssetClass::indexes);

    std::vector<std::string> horizonLabels;
    for (const auto horizon : kAllHorizons) horizonLabels.push_back(label(horizon));
    EXPECT_EQ(horizonLabels, (std::vector<std::string>{"3M", "6M", "1Y", "3Y", "5Y", "10Y"}));
    // Horizon raw values are month counts. 24 is not a horizon, and 120 is ten years.
    EXPECT_FALSE(fromRawValue<Horizon>(24));
    EXPECT_EQ(fromRawValue<Horizon>(120), Horizon::tenYears);

    EXPECT_FALSE(fromRawValue<StrengthPeriod>(14));
    EXPECT_EQ(label(StrengthPeriod::halfYear), "6M");
    EXPECT_EQ(months(StrengthPeriod::quarter), 3);
    // A week has no whole-month length, so months is empty for it.
    EXPECT_FALSE(months(StrengthPeriod::week));

    EXPECT_EQ(fromRawValue<RankChangePeriod>("1W"), RankChangePeriod::week);
    EXPECT_FALSE(fromRawValue<RankChangePeriod>("1w"));
    EXPECT_EQ(rawValue(MatchScope::sameCategory), "Same category");
    EXPECT_EQ(fromRawValue<ChartScale>("Log"), ChartScale::logarithmic);
}

TEST(ChartScale, TransformAndSupport) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> withZero{1, 2, 0}, negative{-1, 0}, empty{};
    // A log scale needs at least one value and every value positive, while a linear scale accepts
    // negatives. transform refuses infinity, and on a log scale also zero. The log inverse of 0 is
    // e^0 = 1.
    EXPECT_FALSE(ChartScales::supports(ChartScale::logarithmic, withZero));
    EXPECT_FALSE(ChartScales::supports(ChartScale::logarithmic, empty));
    EXPECT_TRUE(ChartScales::supports(ChartScale::linear, negative));
    EXPECT_FALSE(ChartScales::transform(ChartScale::linear, inf));
    EXPECT_FALSE(ChartScales::transform(ChartScale::logarithmic, inf));
    EXPECT_FALSE(ChartScales::transform(ChartScale::logarithmic, 0));
    EXPECT_DOUBLE_EQ(*ChartScales::transform(ChartScale::logarithmic, std::exp(2.0)), 2.0);
    EXPECT_DOUBLE_EQ(ChartScales::inverse(ChartScale::logarithmic, 0), 1.0);
}

TEST(AssetJson, RequiredAndOptionalKeys) {
    // Date{1.5} is seconds since the reference date, so the round trip must keep fractional
    // seconds.
    auto asset = makeAsset(AssetClass::indexes, "SPX", {{Date{1.5}, 10, 9.5}});
    asset.providerSymbol = "^GSPC";
    asset.fetchedAt = Date{740000000.25};
    const Json json = asset;
    // Absent optional fields are left out rather than written as null, so re-encoding the decoded
    // asset gives identical text.
    EXPECT_FALSE(json.contains("exchangeTimezone"));
    EXPECT_FALSE(json["bars"][0].contains("volume"));
    const auto decoded = json.get<Asset>();
    EXPECT_EQ(decoded.id(), "Indexes:SPX");
    EXPECT_EQ(decoded.bars, asset.bars);
    EXPECT_EQ(decoded.fetchedAt, asset.fetchedAt);
    EXPECT_EQ(Json(decoded).dump(), json.dump());

    for (const char* required : {"isDemo", "bars", "symbol", "category"}) {
        auto missing = json;
        missing.erase(required);
        EXPECT_ANY_THROW(missing.get<Asset>()) << required;
    }
    // Unknown keys are ignored, and a missing fetchedAt decodes as absent and stays absent when
    // encoded again.
    auto unknown = json;
    unknown["extra"] = 1;
    unknown.erase("fetchedAt");
    const auto lenient = unknown.get<Asset>();
    EXPECT_FALSE(lenient.fetchedAt);
    EXPECT_FALSE(Json(lenient).contains("fetchedAt"));
}

// Volume is optional: an absent volume and a volume of 0 compare unequal until both are set.
TEST(PriceBar, AbsentDiffersFromZero) {
    PriceBar a{Date{0}, 1}, b{Date{0}, 1};
    b.volume = 0;
    EXPECT_NE(a, b);
    a.volume = 0;
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace quorla
