/*
 * Checks how chart-pattern kinds and timeframes convert to and from their stored text and JSON,
 * when a scanner makes a bar available, and how a pattern record reports its event date, its
 * recent-breakout flag and its JSON form. The kind tests loop over kAllTechnicalPatternKinds
 * through both the raw-value path and the JSON path, so a kind added to that list is covered
 * without touching the loop. The record tests start from one confirmed pattern built by a local
 * helper and change single fields from there.
 */
#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

// Dereferences the parsed optional without a check, so every literal passed here must be a date
// that Dates::parse accepts.
Date day(const char* text) { return *Dates::parse(text); }

TEST(TechnicalPatternKind, RawValuesRoundTripAndTheFormerNameDecodesOnly) {
    // Both directions are checked for each kind: raw text back to the enum, and a JSON string
    // holding that text decoded to the same kind.
    for (const auto kind : kAllTechnicalPatternKinds) {
        EXPECT_EQ(fromRawValue<TechnicalPatternKind>(rawValue(kind)), kind);
        EXPECT_EQ(Json(std::string(rawValue(kind))).get<TechnicalPatternKind>(), kind);
    }
    // The enum name and its stored text differ here, so anything that persists this kind writes
    // "Volatility funnel".
    EXPECT_EQ(rawValue(TechnicalPatternKind::symmetricalTriangle), "Volatility funnel");
    // fromRawValue takes only the current text; the older spelling is rejected on this path.
    EXPECT_EQ(fromRawValue<TechnicalPatternKind>("Symmetrical triangle"), std::nullopt);

    // JSON decoding takes the older spelling as well, but writing the decoded value out gives the
    // current text, so a load followed by a save rewrites it.
    const auto decoded = Json("Symmetrical triangle").get<TechnicalPatternKind>();
    EXPECT_EQ(decoded, TechnicalPatternKind::symmetricalTriangle);
    EXPECT_EQ(Json(decoded).dump(), "\"Volatility funnel\"");

    // The empty string, a wrong-case spelling of the "Double top" text used further down, and a
    // partial word must each throw.
    for (const char* unknown : {"", "double top", "Triangle"}) {
        try {
            (void)Json(unknown).get<TechnicalPatternKind>();
            // Reached only when decoding did not throw, which fails the test and names the input.
            ADD_FAILURE() << unknown;
        } catch (const DataError& error) {
            // An unknown kind throws a DataError with this exact message, not a generic JSON
            // error.
            EXPECT_STREQ(error.what(), "Unknown chart pattern");
        }
    }
}

TEST(TechnicalPatternKind, TextsKeepTheirTypography) {
    // Exact comparisons, so the en dashes and the middle dot in these texts must stay as those
    // characters and not become ASCII hyphens or periods.
    EXPECT_EQ(rawValue(TechnicalPatternKind::orvanelVolatilityFunnel), "OVF (Orvanel Volatility Funnel)");
    EXPECT_NE(explanation(TechnicalPatternKind::gartley).find("An X\u2013A\u2013B\u2013C\u2013D reversal"),
              std::string_view::npos);
    EXPECT_NE(explanation(TechnicalPatternKind::orvanelVolatilityFunnel).find("66\u201375%"), std::string_view::npos);
    EXPECT_EQ(bias(TechnicalPatternKind::gartley), TechnicalDirection::undecided);
    EXPECT_EQ(bias(TechnicalPatternKind::bearFlag), TechnicalDirection::bearish);
    EXPECT_EQ(completionNote(TechnicalTimeframe::daily), "Daily closes \u00b7 refreshes with market data");
    EXPECT_EQ(rawValue(TechnicalTimeframe::threeDay), "3 Day");
    // Timeframe raw values match exactly; the hyphenated spelling is not accepted in place of "3
    // Day".
    EXPECT_EQ(fromRawValue<TechnicalTimeframe>("3-Day"), std::nullopt);
}

TEST(ChartPatternScanner, AvailableAtClosesAWeekOnTheFollowingMonday) {
    // 86399 seconds after midnight is the last second of Sunday 10 March 2024.
    const Date sundayLate = day("2024-03-10").addingSeconds(86399);
    const Date monday = day("2024-03-11");
    // A weekly bar dated on any day up to the end of Sunday becomes available at the following
    // Monday's midnight.
    EXPECT_EQ(ChartPatternScanner::availableAt(sundayLate, TechnicalTimeframe::weekly), monday);
    // A bar dated exactly on a Monday starts a new week, so it waits a full seven days, to 18
    // March.
    EXPECT_EQ(ChartPatternScanner::availableAt(monday, TechnicalTimeframe::weekly), day("2024-03-18"));
    // Daily and three-day bars are available at their own date; only the weekly timeframe is
    // moved.
    EXPECT_EQ(ChartPatternScanner::availableAt(sundayLate, TechnicalTimeframe::daily), sundayLate);
    EXPECT_EQ(ChartPatternScanner::availableAt(sundayLate, TechnicalTimeframe::threeDay), sundayLate);
    // Before 1970 the week numbers go negative and still close on a Monday.
    EXPECT_EQ(ChartPatternScanner::availableAt(day("1969-12-31"), TechnicalTimeframe::weekly), day("1970-01-05"));
}

// A confirmed pattern detectable on 2 January and confirmed on 5 January; callers pick the
// timeframe and the confirmation age.
TechnicalPattern confirmedPattern(TechnicalTimeframe timeframe, std::int64_t age) {
    TechnicalPattern pattern;
    pattern.timeframe = timeframe;
    pattern.status = TechnicalPatternStatus::confirmed;
    pattern.detectableAt = day("2024-01-02");
    pattern.confirmedAt = day("2024-01-05");
    pattern.confirmationAge = age;
    return pattern;
}

TEST(TechnicalPattern, RecentBreakoutAndEventDate) {
    EXPECT_TRUE(confirmedPattern(TechnicalTimeframe::daily, 5).isRecentBreakout());
    // Same age of 5 as the daily case above, yet not recent: the limit on confirmationAge depends
    // on the timeframe.
    EXPECT_FALSE(confirmedPattern(TechnicalTimeframe::threeDay, 5).isRecentBreakout());
    EXPECT_EQ(confirmedPattern(TechnicalTimeframe::daily, 5).eventDate(), day("2024-01-05"));

    auto failed = confirmedPattern(TechnicalTimeframe::daily, 1);
    failed.status = TechnicalPatternStatus::failed;
    failed.failedAt = day("2024-01-09");
    // A failed pattern is never a recent breakout, even with an age of 1 and its confirmation
    // fields still set.
    EXPECT_FALSE(failed.isRecentBreakout());
    // The event date follows the status: failedAt for a failed pattern, confirmedAt for a
    // confirmed one.
    EXPECT_EQ(failed.eventDate(), day("2024-01-09"));

    // A default-constructed pattern has neither confirmedAt nor failedAt, so its event date falls
    // back to detectableAt.
    TechnicalPattern forming;
    forming.detectableAt = day("2024-01-02");
    EXPECT_EQ(forming.eventDate(), day("2024-01-02"));
}

TEST(TechnicalPattern, JsonLeavesOutAbsentConfirmationAndNeedsEveryOtherKey) {
    TechnicalPattern pattern = confirmedPattern(TechnicalTimeframe::weekly, 2);
    pattern.id = "Stocks:ABC|Weekly|Double top|1|2";
    pattern.assetID = "Stocks:ABC";
    pattern.confirmationPrice = 12.5;
    pattern.anchors = {{day("2024-01-01"), 10.25, "Top 1"}};
    pattern.boundaries = {{"Resistance", {{day("2024-01-01"), 11, ""}}}};

    // kind is never set, so "Double top" below is what a default TechnicalPattern encodes to.
    const Json full = pattern;
    const auto back = full.get<TechnicalPattern>();
    EXPECT_EQ(back.id, pattern.id);
    EXPECT_EQ(back.confirmedAt, pattern.confirmedAt);
    EXPECT_EQ(back.confirmationAge, 2);
    EXPECT_EQ(back.anchors, pattern.anchors);
    EXPECT_EQ(back.boundaries, pattern.boundaries);
    EXPECT_EQ(full.at("kind"), "Double top");
    EXPECT_EQ(full.at("timeframe"), "Weekly");

    Json bare = full;
    // The four confirmation fields are optional: removing their keys still decodes.
    for (const char* key : {"confirmedAt", "failedAt", "confirmationPrice", "confirmationAge"}) bare.erase(key);
    const auto plain = bare.get<TechnicalPattern>();
    // The removed keys decode as empty optionals, and encoding again leaves confirmedAt out of the
    // JSON rather than writing a null.
    EXPECT_FALSE(plain.confirmedAt || plain.failedAt || plain.confirmationPrice || plain.confirmationAge);
    EXPECT_FALSE(Json(plain).contains("confirmedAt"));

    Json noQuality = full;
    noQuality.erase("quality");
    // Any other key, quality here, is required; removing it makes decoding throw.
    EXPECT_ANY_THROW((void)noQuality.get<TechnicalPattern>());
}

} // namespace
} // namespace quorla
