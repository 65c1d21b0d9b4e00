// The screen preview: how it reads its options, and the mode as a process over the built seed.
#include "CommandLine/ScreenPreview.hpp"

#include "Store/Dates.hpp"
#include "Widgets/Palette.hpp"

#include "support/TestSupport.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace orvanel {
namespace {

using quorla::Horizon;
using test::IsolatedFolder;
using test::orvanel;

// Every parse starts from the same minimal command line, with output and database given, so the
// appended extras are the only thing that differs between cases; the second argument repeats the
// output path exactly as it stands in the list.
ScreenPreview::Options read(std::vector<std::string> extra) {
    OrvanelEntry::Arguments arguments{"orvanel", "--render-screen-preview", "shot.png", "--database", "h.sqlite"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return ScreenPreview::options(arguments, "shot.png");
}

// Texts that fail to parse never make the whole read fail; each one leaves only its own field at
// that field's default.
TEST(ScreenPreviewOptions, UnreadableValuesTakeTheirDefaults) {
    const auto plain = read({});
    // The defaults are a six-month lookback, a 1500 by 1000 image, the dark appearance,
    // expected-return ranking, no as-of date, and screening left on.
    EXPECT_EQ(plain.lookback, Horizon::sixMonths);
    EXPECT_EQ(plain.width, 1500);
    EXPECT_EQ(plain.height, 1000);
    EXPECT_EQ(plain.appearance, AppAppearance::dark);
    EXPECT_EQ(plain.ranking, quorla::SignalRanking::expectedReturn);
    EXPECT_FALSE(plain.asOf);
    EXPECT_FALSE(plain.skipsScreening);

    // --lookback and --forecast share this table, so both fall back to six months. A single
    // leading plus is accepted ("+12" gives twelve months), while a minus sign, a leading space, a
    // decimal point, a doubled plus, a word or an unlisted count such as 24 all give the default.
    const struct {
        std::string text;
        Horizon months;
    } horizons[] = {{"+12", Horizon::twelveMonths}, {"12", Horizon::twelveMonths}, {"-3", Horizon::sixMonths},
                    {"24", Horizon::sixMonths}, {"six", Horizon::sixMonths}, {"3.0", Horizon::sixMonths},
                    {"++3", Horizon::sixMonths}, {" 3", Horizon::sixMonths}, {"120", Horizon::tenYears}};
    for (const auto& c : horizons) {
        EXPECT_EQ(read({"--lookback", c.text}).lookback, c.months) << c.text;
        EXPECT_EQ(read({"--forecast", c.text}).forecast, c.months) << c.text;
    }

    // Sides are read as numbers and rounded to the nearest pixel: "0.5" gives 1, "800.4" gives 800
    // and "1e3" gives 1000. The rounded value must lie in 1..16384, so "0.4" (rounds to 0) and
    // "16384.6" (rounds to 16385) fall back, as do non-finite, negative and suffixed texts.
    const struct {
        std::string text;
        int width;
    } sides[] = {{"nan", 1500},   {"0", 1500},     {"99999", 1500}, {"inf", 1500},    {"-inf", 1500},
                 {"0.4", 1500},   {"0.5", 1},      {"800.4", 800},  {"+640", 640},    {"1e3", 1000},
                 {"16384", 16384}, {"16384.6", 1500}, {"wide", 1500}, {"800px", 1500}, {"-800", 1500}};
    for (const auto& c : sides) {
        EXPECT_EQ(read({"--width", c.text}).width, c.width) << c.text;
        // Height reuses the width table. Where the width falls back to 1500, the height falls back
        // to its own default of 1000; otherwise it takes the same value.
        EXPECT_EQ(read({"--height", c.text}).height, c.width == 1500 ? 1000 : c.width) << c.text;
    }

    // --minimum and --quality take any finite number, including negatives and a leading plus;
    // non-finite or non-numeric text gives their defaults of 0 and 65.
    const struct {
        std::string text;
        double minimum, quality;
    } decimals[] = {{"nan", 0, 65}, {"inf", 0, 65}, {"-inf", 0, 65}, {"0.55", 0.55, 0.55}, {"+70", 70, 70},
                    {"-1", -1, -1}, {"half", 0, 65}};
    for (const auto& c : decimals) {
        EXPECT_EQ(read({"--minimum", c.text}).minimum, c.minimum) << c.text;
        EXPECT_EQ(read({"--quality", c.text}).quality, c.quality) << c.text;
    }

    // Both the short and the hyphenated long name select a ranking; a descriptive phrase matches
    // neither and leaves the expected-return default.
    const struct {
        std::string text;
        quorla::SignalRanking ranking;
    } rankings[] = {{"bullish", quorla::SignalRanking::bullishAgreement},
                    {"bullish-agreement", quorla::SignalRanking::bullishAgreement},
                    {"bearish", quorla::SignalRanking::bearishAgreement},
                    {"bearish-agreement", quorla::SignalRanking::bearishAgreement},
                    {"Highest bullish probability", quorla::SignalRanking::expectedReturn}};
    for (const auto& c : rankings) EXPECT_EQ(read({"--ranking", c.text}).ranking, c.ranking) << c.text;

    // An as-of date must be a real calendar day in dashed year-month-day form; February 30 and
    // slashed dates give no date at all.
    EXPECT_FALSE(read({"--as-of", "2024-02-30"}).asOf);
    EXPECT_FALSE(read({"--as-of", "2024/03/01"}).asOf);
    EXPECT_EQ(read({"--as-of", "2020-01-01"}).asOf, quorla::Dates::parse("2020-01-01"));
    EXPECT_EQ(read({"--appearance", "system"}).appearance, AppAppearance::system);
    // Matching is case-sensitive: "Light" is not recognised and stays dark, and a pattern kind
    // must be written with its own capitalisation ("Bull flag", not "bull flag").
    EXPECT_EQ(read({"--appearance", "Light"}).appearance, AppAppearance::dark);
    EXPECT_EQ(read({"--kind", "Bull flag"}).kind, quorla::TechnicalPatternKind::bullFlag);
    EXPECT_FALSE(read({"--kind", "bull flag"}).kind);
    EXPECT_EQ(read({"--state", "Confirmed"}).state, quorla::TechnicalPatternStatus::confirmed);
    EXPECT_EQ(read({"--timeframe", "3 Day"}).timeframe, quorla::TechnicalTimeframe::threeDay);
    // A flag counts wherever it stands, also as another option's value.
    EXPECT_TRUE(read({"--search", "--share-preview"}).share);
    EXPECT_EQ(read({"--search", "--chart-log"}).scale, quorla::ChartScale::logarithmic);
}

// Screening is skipped for Chart Patterns and whenever an onchain report is given, even though
// --screen still parses to its own screen. A name that matches no screen leaves the screen unset.
TEST(ScreenPreviewOptions, WhatSkipsTheScreening) {
    EXPECT_TRUE(read({"--screen", "Chart Patterns"}).skipsScreening);
    EXPECT_FALSE(read({"--screen", "Signal Confluence"}).skipsScreening);
    const auto onchain = read({"--screen", "Vol Pinch", "--onchain-report", "feed.json"});
    EXPECT_TRUE(onchain.skipsScreening);
    EXPECT_EQ(onchain.screen, Screen::volatility);
    EXPECT_FALSE(read({"--screen", "Pattern match"}).screen);
}

// --- The mode as a process ---

std::string seed() { return (std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite").string(); }

// Process arguments are QStrings, so paths are converted through their native string form.
QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// getline drops the trailing newline, so "a\nb\n" yields two lines, not three; the line-count
// checks below rely on this.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// If there is no newline, find returns npos and substr keeps the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A default run prints a summary and then five asset rows, six lines in all. It writes the PNG and
// a CSV beside it named after the image with ".csv" appended.
TEST(ScreenPreviewMode, RendersPatternMatchDarkWithItsCsvAndSummary) {
    IsolatedFolder folder;
    const auto shot = folder / "shot.png";
    // Each run gets its own home folder inside the isolated folder, so settings the app may write
    // stay where the check at the end can inspect them.
    const auto run = orvanel({"--render-screen-preview", text(shot), "--database", QString::fromStdString(seed())},
                             folder / "home", std::nullopt);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 6u) << run.out;
    // "minimum 0.0" is the default --minimum, and 36 of 36 is the whole seed when no filter
    // removes anything.
    EXPECT_EQ(printed[0], "Rendered Forecast return: 36 of 36 assets; minimum 0.0");
    // Each row gives a symbol, single-digit up/down/flat counts, n=5 and an estimate that may be
    // negative or in exponent form.
    const std::regex row(R"([A-Z0-9.^-]+: \d up / \d down / \d flat; n=5; estimate=-?\d+\.\d+(e-?\d+)?)");
    for (std::size_t i = 1; i < printed.size(); ++i) EXPECT_TRUE(std::regex_match(printed[i], row)) << printed[i];

    const QImage image(text(shot));
    ASSERT_EQ(image.size(), QSize(1500, 1000));
    // The sidebar's corner and the header's far edge in the dark palette.
    EXPECT_EQ(image.pixelColor(2, 2), Palette::sidebar.resolve(true));
    // Column 1496 is 1500 − 4, four pixels in from the right; the 800-wide run below samples 796 =
    // 800 − 4 for the same spot.
    EXPECT_EQ(image.pixelColor(1496, 3), Palette::ink.resolve(true));

    const auto csv = quorla::test::readFile(shot.string() + ".csv");
    const auto golden = quorla::test::readFile(quorla::test::fixturePath("csv/screen-results-golden.csv"));
    // Only the header line is compared with the golden file, since the row values depend on the
    // seed's data.
    EXPECT_EQ(firstLine(csv), firstLine(golden));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 36) << "the header and one row per asset";

    // The window saves appearance and scale when they change: the preview sets them first and saves nothing.
    const auto settings = folder / "home/.config";
    // The config folder may exist but must contain no regular files; when it does not exist there
    // is nothing to check.
    if (std::filesystem::exists(settings)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(settings))
            EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
}

// A smaller size, the light palette and the Vol Pinch screen all in one run; the corner samples
// shift with the width.
TEST(ScreenPreviewMode, SizesAppearanceAndCutOff) {
    IsolatedFolder folder;
    const auto shot = folder / "shot.png";
    const auto database = QString::fromStdString(seed());
    const auto light = orvanel({"--render-screen-preview", text(shot), "--database", database, "--appearance", "light",
                                "--width", "800", "--height", "600", "--screen", "Vol Pinch"},
                               folder / "home", std::nullopt);
    ASSERT_EQ(light.status, 0) << light.err;
    QImage image(text(shot));
    ASSERT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.pixelColor(2, 2), Palette::sidebar.resolve(false));
    EXPECT_EQ(image.pixelColor(796, 3), Palette::ink.resolve(false));

    // "system" renders light.
    orvanel({"--render-screen-preview", text(shot), "--database", database, "--appearance", "system"}, folder / "home",
            std::nullopt);
    // Every run overwrites the same shot path, so each check reads whatever the most recent run
    // wrote.
    EXPECT_EQ(QImage(text(shot)).pixelColor(2, 2), Palette::sidebar.resolve(false));

    // Widths that are rejected while parsing do not fail the run; the image simply keeps the 1500
    // by 1000 default.
    for (const char* width : {"nan", "0", "99999"}) {
        const auto run = orvanel({"--render-screen-preview", text(shot), "--database", database, "--width", width},
                                 folder / "home", std::nullopt);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(QImage(text(shot)).size(), QSize(1500, 1000)) << width;
    }

    const auto early = orvanel({"--render-screen-preview", text(shot), "--database", database, "--as-of", "1995-01-01"},
                               folder / "home", std::nullopt);
    ASSERT_EQ(early.status, 0) << early.err;
    // With an early cut-off the summary counts 35 assets instead of the 36 the full seed gives.
    EXPECT_NE(early.out.find(" of 35 assets"), std::string::npos) << early.out;
}

// An unknown --symbol on Chart Patterns still succeeds with "0 of 0", whereas on the default
// screen the same symbol fails with "Preview asset not found" (see the failure cases).
TEST(ScreenPreviewMode, OtherScreensAndTheShareImage) {
    IsolatedFolder folder;
    const auto shot = folder / "shot.png";
    const auto database = QString::fromStdString(seed());
    const auto screen = orvanel({"--render-screen-preview", text(shot), "--database", database, "--screen",
                                 "Chart Patterns", "--symbol", "NOPE"},
                                folder / "home", std::nullopt);
    ASSERT_EQ(screen.status, 0) << screen.err;
    EXPECT_EQ(screen.out, "Rendered Forecast return: 0 of 0 assets; minimum 0.0\n");
    const auto csv = quorla::test::readFile(shot.string() + ".csv");
    // The Chart Patterns CSV uses the formations header, not the screen-results header.
    EXPECT_EQ(firstLine(csv), firstLine(quorla::test::readFile(quorla::test::fixturePath("chart-patterns/formations.csv"))));
    EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 1) << "the seed has formations";

    // The chart-pattern filters narrow what the screen and its CSV show.
    const auto narrowed = orvanel({"--render-screen-preview", text(shot), "--database", database, "--screen",
                                   "Chart Patterns", "--kind", "Rising wedge", "--state", "Confirmed", "--quality", "nan",
                                   "--timeframe", "Weekly"},
                                  folder / "home", std::nullopt);
    // Quality "nan" falls back to 65 as in the option table, so only kind, state and timeframe
    // narrow the rows here.
    ASSERT_EQ(narrowed.status, 0) << narrowed.err;
    const auto rows = lines(quorla::test::readFile(shot.string() + ".csv"));
    ASSERT_GT(rows.size(), 1u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find("\"Rising wedge\",\"Weekly\",\"Confirmed\""), std::string::npos) << rows[i];
    // csv still holds the unfiltered file, read before this run overwrote it, so it serves as the
    // baseline for the row count.
    EXPECT_LT(rows.size(), lines(csv).size());

    // Shown as of an earlier day (a Wednesday), the window keeps that day's scan instead of scanning again as of
    // today, when that week's bar would count as complete and formations detectable only next week would show.
    const auto earlier = orvanel({"--render-screen-preview", text(shot), "--database", database, "--screen",
                                  "Chart Patterns", "--as-of", "2010-06-30", "--timeframe", "Weekly"},
                                 folder / "home", std::nullopt);
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    const auto asOf = lines(quorla::test::readFile(shot.string() + ".csv"));
    ASSERT_GT(asOf.size(), 1u);
    for (std::size_t i = 1; i < asOf.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream row(asOf[i]);
        // Fields are split on every comma, so indexes 10 and 13 line up only while no earlier
        // field contains a comma.
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        ASSERT_GT(fields.size(), 13u) << asOf[i];
        // Both sides keep their quotes, and zero-padded dashed dates sort as text in calendar
        // order, so the string comparison checks chronology.
        EXPECT_LE(fields[10], "\"2010-06-30\"") << "detectable_at of " << asOf[i];
        EXPECT_LE(fields[13], "\"2010-06-30\"") << "data_through of " << asOf[i];
    }

    // An onchain report shows Onchain Coins whatever --screen says, without screening; --symbol then never fails.
    const auto onchain = orvanel({"--render-screen-preview", text(shot), "--database", database, "--screen",
                                  "Vol Pinch", "--symbol", "NOPE", "--onchain-report",
                                  QString::fromStdString(quorla::test::fixturePath("onchain/report.json").string())},
                                 folder / "home", std::nullopt);
    ASSERT_EQ(onchain.status, 0) << onchain.err;
    EXPECT_EQ(onchain.out, "Rendered Forecast return: 0 of 0 assets; minimum 0.0\n");

    // Current quotes from a backend report.
    quorla::test::writeFile(folder / "quotes.json",
                            R"({"quotes": [{"asset_id": "Stocks:MSFT", "price": 412.5, "currency": "USD",
                                "quoted_at": "2026-12-14T15:00:00Z", "source": "Yahoo Finance"}]})");
    const auto quoted = orvanel({"--render-screen-preview", text(shot), "--database", database, "--symbol", "MSFT",
                                 "--quote-report", text(folder / "quotes.json")},
                                folder / "home", std::nullopt);
    // Only the exit status is checked; the quote report just has to be accepted.
    EXPECT_EQ(quoted.status, 0) << quoted.err;

    // Signal Confluence screens and scans both.
    const auto confluence = orvanel({"--render-screen-preview", text(shot), "--database", database, "--screen",
                                     "Signal Confluence", "--symbol", "MSFT"},
                                    folder / "home", std::nullopt);
    ASSERT_EQ(confluence.status, 0) << confluence.err;
    // Even with --symbol MSFT, the confluence summary still counts every asset in the seed.
    EXPECT_TRUE(confluence.out.starts_with("Rendered Forecast return: 36 of 36 assets")) << confluence.out;

    // A separate output path keeps the earlier shot's CSV from being mistaken for one written by
    // the share run.
    const auto share = folder / "share.png";
    const auto shared = orvanel({"--render-screen-preview", text(share), "--database", database, "--screen",
                                 "Chart Patterns", "--share-preview", "--appearance", "light", "--symbol", "SILVER"},
                                folder / "home", std::nullopt);
    ASSERT_EQ(shared.status, 0) << shared.err;
    EXPECT_EQ(shared.err, "");
    EXPECT_EQ(shared.out, "Rendered share image for SILVER\n");
    const QImage card(text(share));
    // The share card has its own 1200 by 800 size, independent of the default width and height,
    // and no CSV is written beside it.
    EXPECT_EQ(card.size(), QSize(1200, 800));
    EXPECT_EQ(card.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_FALSE(std::filesystem::exists(share.string() + ".csv"));
}

// In every failure the process exits with status 1, prints exactly one line on stderr and nothing
// on stdout, and leaves neither the image nor its CSV behind.
TEST(ScreenPreviewMode, FailuresSayWhyAndWriteNothing) {
    IsolatedFolder folder;
    const auto shot = text(folder / "shot.png");
    const auto database = QString::fromStdString(seed());
    quorla::test::writeFile(folder / "bad.json", "{\"quotes\": 3}");
    const auto bad = text(folder / "bad.json");
    const auto locked = folder / "locked.sqlite";
    // The locked cases use a copy of the valid seed, so only the injected fault (ENOLCK while
    // taking the fcntl lock, or EIO on read) can make them fail.
    std::filesystem::copy_file(seed(), locked);
    const struct {
        QStringList arguments;
        // Both usage cases lack a value: the first has no database, and in the second
        // --render-screen-preview is the last argument.
        std::string message; // empty: the reader's own one-line message
        std::string faults = {};
    } cases[] = {
        {{"--render-screen-preview", shot}, "Specify output.png and --database history.sqlite"},
        {{"--database", database, "--render-screen-preview"}, "Specify output.png and --database history.sqlite"},
        {{"--render-screen-preview", shot, "--database", database, "--symbol", "NOPE"}, "Preview asset not found"},
        {{"--render-screen-preview", shot, "--database", database, "--share-preview"},
         "Select a technical formation for this preview"},
        {{"--render-screen-preview", shot, "--database", text(folder / "missing.sqlite")},
         "unable to open database file (\u201c" + (folder / "missing.sqlite").string() + "\u201d: No such file or directory)"},
        {{"--render-screen-preview", shot, "--database", text(locked)},
         "Local database: database is locked (\u201c" + locked.string() + "\u201d: No locks available)",
         "fcntl-lock:" + locked.string() + "=ENOLCK"},
        {{"--render-screen-preview", shot, "--database", text(locked)},
         "disk I/O error (\u201c" + locked.string() + "\u201d: Input/output error)", "read:" + locked.string() + "=EIO"},
        {{"--render-screen-preview", shot, "--database", database, "--quote-report", bad}, ""},
        {{"--render-screen-preview", shot, "--database", database, "--quote-report", text(folder / "none.json")}, ""},
        {{"--render-screen-preview", shot, "--database", database, "--onchain-report", bad}, ""},
        {{"--render-screen-preview", text(folder / "missing/shot.png"), "--database", database}, ""},
    };
    // A fresh Launch per case keeps fault-injection settings from carrying over to the next case.
    for (const auto& c : cases) {
        test::Launch launch;
        if (!c.faults.empty()) launch.environment = quorla::test::faultInjectionEnvironment(c.faults);
        const auto run = orvanel(c.arguments, folder / "home", std::nullopt, launch);
        // The joined arguments and faults label each failed expectation with the case that
        // produced it.
        const auto shown = c.arguments.join(' ').toStdString() + " " + c.faults;
        EXPECT_EQ(run.status, 1) << shown;
        if (!c.message.empty()) {
            EXPECT_EQ(run.err, c.message + "\n") << shown;
        }
        EXPECT_EQ(lines(run.err).size(), 1u) << shown << ": " << run.err;
        EXPECT_EQ(run.out, "") << shown;
        // The check always uses shot.png; the missing-folder case points elsewhere, so here it
        // only confirms that nothing was written at the default path.
        EXPECT_FALSE(std::filesystem::exists(folder / "shot.png")) << shown;
        EXPECT_FALSE(std::filesystem::exists(folder / "shot.png.csv")) << shown;
    }
    // A CSV that cannot be written fails the mode, and the image is not written without it.
    std::filesystem::create_directory(folder / "shot.png.csv");
    const auto blocked = orvanel({"--render-screen-preview", shot, "--database", database}, folder / "home", std::nullopt);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(lines(blocked.err).size(), 1u) << blocked.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "shot.png"));
}

} // namespace
} // namespace orvanel
