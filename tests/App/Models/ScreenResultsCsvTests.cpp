/*
 * Builds three screen results and compares their CSV export, byte for byte, with a stored fixture
 * file. The three results cover the closest-match method with a full estimate band, the strict
 * method with no estimate, and an asset with no prices and no signal. A second test checks that an
 * empty result list still produces exactly one header line.
 */
#include "Models/ScreenResultsCsv.hpp"
#include "ModelTestSupport.hpp"

#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::Date;

// Dereferences each parsed date, so every string passed here must be a valid date. Only the
// symbol, the last value of the second series and the risk scale vary between matches; every other
// constructor argument is fixed.
quorla::Match match(const std::string& symbol, const char* start, const char* end, const char* futureEnd,
                    double finalValue, double riskScale = 1.0) {
    return quorla::Match(*quorla::Dates::parse(start), *quorla::Dates::parse(end), *quorla::Dates::parse(futureEnd), 80,
                         0.5, {1.0, 1.1}, {1.0, finalValue}, "Stocks:" + symbol, symbol, symbol + " Inc", AssetClass::stocks,
                         riskScale, std::nullopt);
}

std::vector<quorla::ScreenResult> goldenResults() {
    std::vector<quorla::ScreenResult> results;

    // Closest method with two matches and a band.
    quorla::PatternResult closest;
    closest.usesClosestMatches = true;
    // One match ends above its start (1.2) and one below (0.9), and the second has risk scale 1.5,
    // so the export sees analogs in both directions.
    closest.matches = {match("MSFT", "2010-01-04", "2010-07-01", "2011-01-03", 1.2),
                       match("KO", "2005-03-01", "2005-09-01", "2006-03-01", 0.9, 1.5)};
    closest.agreement = quorla::PatternAgreement(closest.matches, std::vector<double>{1.0, 0.025}, 5, false, false);
    closest.estimate = quorla::PatternEstimate{};
    closest.estimate->path = {1.0, 1.05};
    closest.estimate->unshrunkPath = {1.0, 1.1};
    closest.estimate->analogWeight = 0.5;
    closest.estimate->lowerPath = {1.0, 0.9};
    closest.estimate->upperPath = {1.0, 1.2};
    closest.estimate->endpointRange = quorla::ClosedRange{0.9, 1.2};
    closest.lookbackMonths = 6;
    auto apple = test::makeAsset(AssetClass::stocks, "AAPL", {10, 11, 12});
    // A name containing double quotes puts CSV field quoting into the golden output.
    apple.name = "Apple \"Inc\"";
    // A small negative monthly strength next to a positive daily one puts both signs, and a value
    // in exponent notation, into the export.
    results.emplace_back(apple, closest, quorla::VolatilityResult{0.25, 12.5, {}, std::nullopt, 0},
                         std::map<quorla::StrengthPeriod, double>{{quorla::StrengthPeriod::day, 0.01},
                                                                  {quorla::StrengthPeriod::month, -2e-05}});

    // Strict method without an estimate.
    quorla::PatternResult strict;
    strict.strictPolicy = quorla::StrictPatternPolicy{};
    strict.qualityCandidates = 7;
    results.emplace_back(test::makeAsset(AssetClass::indexes, "SPX", {100, 101}), strict, std::nullopt,
                         std::map<quorla::StrengthPeriod, double>{});

    // Nothing matched and no signal.
    results.emplace_back(test::makeAsset(AssetClass::crypto, "BTC-USD", {}), quorla::PatternResult{}, std::nullopt,
                         std::map<quorla::StrengthPeriod, double>{});
    return results;
}

TEST(ScreenResultsCsv, GoldenFile) {
    const ScreenExportSettings settings{quorla::Horizon::sixMonths, quorla::Horizon::threeMonths,
                                        quorla::MatchScope::allAssets, quorla::SignalRanking::bullishAgreement, 0.0};
    const auto text = screenResultsCsv(goldenResults(), settings);
    const auto golden = quorla::test::fixturePath("csv/screen-results-golden.csv");
    // When the variable is set, the fixture is rewritten from the current output before the
    // comparison, so the check then passes by construction. Leave it unset for a real check.
    if (std::getenv("ORVANEL_UPDATE_GOLDEN")) quorla::test::writeFile(golden, text);
    EXPECT_EQ(text, quorla::test::readFile(golden));
}

TEST(ScreenResultsCsv, HeaderAloneForAnEmptyList) {
    const auto text = screenResultsCsv({}, ScreenExportSettings{});
    // With no newline the text is one header line with no trailing line break, and 78 commas mean
    // 79 columns.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 78);
    // rfind starting at position 0 only matches at the very start, so this checks that the first
    // three columns lead the header.
    EXPECT_EQ(text.rfind("symbol,name,category,", 0), 0u);
}

} // namespace
} // namespace orvanel
