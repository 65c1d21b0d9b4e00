// Qt adopts the desktop's locale for the C library on Linux, so a printf-style "%.1f" prints "12,3" under
// a German desktop. Every producer of fixed-format numbers must give the same text whatever that locale.
#include "Detail/CoverageFooter.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Models/LegacyData.hpp"
#include "Models/ScreenResultsCsv.hpp"
#include "Screener/AssetRowPresentation.hpp"
#include "Widgets/NumberText.hpp"

#include "Screening/ScreeningEngine.hpp"
#include "Screening/SignalConfluence.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/DoubleFormat.hpp"
#include "Support/Json.hpp"

#include "App/TestApplication.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanel {
namespace {

// Registers the shared application environment with gtest during static initialisation; the
// pointer is kept only so the registration runs before any test.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// A locale whose decimal separator is a comma, unlike the C locale's point; the machine running
// the test must have it installed.
constexpr const char* kGerman = "de_DE.UTF-8";

// Screens every asset of the seed history once and keeps the results in a function-local static,
// so both passes of producedTexts format the same input and the screening runs only once per
// process.
const std::vector<quorla::ScreenResult>& seedResults() {
    static const auto results = [] {
        const auto seed = std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
        return quorla::ScreeningEngine::screenConcurrently(quorla::HistoryStore(seed, true).allAssets(),
                                                           quorla::Horizon::sixMonths, quorla::Horizon::threeMonths,
                                                           quorla::MatchScope::allAssets, true, false, true);
    }();
    return results;
}

// Everything the producers write for the screened seed, one text per line.
std::vector<std::string> producedTexts() {
    std::vector<std::string> lines;
    const auto add = [&](const QString& text) { lines.push_back(text.toStdString()); };
    const auto& results = seedResults();

    const ScreenExportSettings settings{quorla::Horizon::sixMonths, quorla::Horizon::threeMonths,
                                        quorla::MatchScope::allAssets, quorla::SignalRanking::bullishAgreement, 0.0};
    // The whole CSV export is one entry, so a comma replacing a point anywhere in it fails the
    // comparison.
    lines.push_back(screenResultsCsv(results, settings));

    const auto now = *quorla::Dates::parse("2026-01-15");
    // Each screen kind formats its rows differently, so all three are produced; the 0.123456
    // passed to make is a fraction with many digits, so its text would show a decimal separator.
    for (const auto screen : {Screen::pattern, Screen::volatility, Screen::strength}) {
        AssetRowContext context{screen, quorla::AgreementDirection::bullish, quorla::SignalRanking::expectedReturn,
                                quorla::StrengthPeriod::quarter, quorla::Horizon::threeMonths};
        for (const auto& result : results) {
            const auto row = AssetRowPresentation::make(result, context, 0.123456);
            add(row.primary + " | " + row.second);
        }
    }
    for (const auto& result : results) {
        const auto section = patternSectionContent(result, quorla::Horizon::sixMonths, quorla::Horizon::threeMonths, {});
        add(section.headerLine + " | " + section.methodCaption + " | " + section.methodNote);
        for (const auto& item : section.legend) add(item.text + " | " + item.help);
        // The coverage footer is given QLocale::c() explicitly, so between the two passes only the
        // C library locale changes.
        const auto coverage = coverageContent(result.asset(), now, QLocale::c());
        add(coverage.years + " | " + coverage.range);

        // A confluence input from each result, with a fixed rank change of 3, makes
        // SignalConfluence produce the detail texts of its evidence sources.
        quorla::ConfluenceInput input;
        input.id = result.asset().id();
        input.forecastReturn = result.pattern().projection();
        input.matches = static_cast<std::int64_t>(result.pattern().matches.size());
        if (result.volatility()) input.volatilityPercentile = result.volatility()->percentile;
        input.rankDelta = 3;
        for (const auto& evidence : quorla::SignalConfluence::evaluate(input, {}).sources) lines.push_back(evidence.detail);

        // The asset's JSON is included because JSON numbers must keep a point whatever the locale.
        lines.push_back(quorla::Json(result.asset()).dump());
    }
    // A half, a fraction with three decimals, a negative with thousands, a very small value and a
    // whole number, each sent through the plain double formatter and the three percent and decimal
    // helpers.
    for (const double value : {0.5, 12.345, -1234.5678, 1e-7, 65.0}) {
        lines.push_back(quorla::formatDouble(value));
        add(signedPercentText(value) + percentText(value) + oneDecimalText(value));
    }
    // Sizes of several magnitudes, so each unit the size formatter chooses gets a line.
    for (const std::int64_t bytes : {999LL, 12'345LL, 3'456'789LL, 7'890'123'456LL}) lines.push_back(formatFileSize(bytes));
    return lines;
}

// test::app() runs before the first pass so the Qt application exists for both passes; per the
// header comment, Qt is what carries the desktop locale into the C library.
TEST(NumberFormatLocale, ProducersWriteTheSameUnderAGermanDesktop) {
    test::app();
    const auto inC = producedTexts();

    // The current locale name is copied into a std::string because the buffer setlocale returns
    // can be overwritten by the next call; it is restored after the German pass so later tests see
    // the original locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, kGerman), nullptr) << kGerman << " is not installed (scripts/install-deps makes it)";
    char probe[16];
    // The probe checks that the switch reaches printf at all; if it still printed a point, the
    // comparison below would pass without showing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 12.3);
    EXPECT_STREQ(probe, "12,3") << "the locale does not reach printf, so this test shows nothing";
    const auto inGerman = producedTexts();
    std::setlocale(LC_ALL, previous.c_str());

    // Sizes are checked first so the per-line loop never indexes past the shorter vector; each
    // mismatch reports its index.
    ASSERT_EQ(inGerman.size(), inC.size());
    for (std::size_t i = 0; i < inC.size(); ++i) ASSERT_EQ(inGerman[i], inC[i]) << "line " << i;
}

} // namespace
} // namespace orvanel
