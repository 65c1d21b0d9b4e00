// The content card as the publishing tool runs it: a formation of the built seed written as its input file.
#include "support/TestSupport.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

using quorla::Json;
using test::IsolatedFolder;
using test::orvanel;
using test::seedFormation;

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// One formation renders twice, as a card and, with --newsletter placed first, as a newsletter
// image; both must be 1200×800 with a white corner and print nothing.
TEST(ContentCardMode, RendersTheLightCardOfOneFormation) {
    IsolatedFolder folder;
    quorla::test::writeFile(folder / "input.json", seedFormation().dump());
    for (const bool newsletter : {false, true}) {
        const auto card = folder / (newsletter ? "newsletter.png" : "card.png");
        QStringList arguments{"--render-content-card", text(card), "--content-input", text(folder / "input.json")};
        if (newsletter) arguments.prepend("--newsletter");
        const auto run = orvanel(arguments, folder / "home", std::nullopt);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        const QImage image(text(card));
        EXPECT_EQ(image.size(), QSize(1200, 800));
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
        // When ORVANEL_RENDER_DIR is set, each image is also saved there under its own file name
        // for inspection.
        if (const char* renders = std::getenv("ORVANEL_RENDER_DIR"))
            image.save(QString::fromLocal8Bit(renders) + QLatin1Char('/') + text(card.filename()));
    }
}

// Every bad input or argument set must give the same single error line, exit with 1 and leave no
// card.
TEST(ContentCardMode, EveryFailureGivesTheSameLine) {
    IsolatedFolder folder;
    const auto formation = seedFormation();
    auto otherAsset = formation;
    // Each variant breaks one part of a valid formation: an asset ID that does not match, an empty
    // bar array, every bar given the same text date, no bars key at all.
    otherAsset["pattern"]["assetID"] = "Stocks:NOPE";
    auto noBars = formation;
    noBars["bars"] = Json::array();
    auto textDates = formation;
    for (auto& bar : textDates["bars"]) bar["date"] = "2012-12-31";
    auto missingBars = formation;
    missingBars.erase("bars");
    const struct {
        const char* name;
        std::string contents;
    } inputs[] = {{"other-asset", otherAsset.dump()}, {"no-bars", noBars.dump()}, {"text-dates", textDates.dump()},
                  {"missing-bars", missingBars.dump()}, {"not-json", "{"}};
    const auto card = text(folder / "card.png");
    // Two runs have no readable input: one gives no --content-input, the other names a file that
    // does not exist.
    std::vector<QStringList> runs{{"--render-content-card", card}, {"--content-input", text(folder / "none.json"),
                                                                     "--render-content-card", card}};
    quorla::test::writeFile(folder / "input.json", formation.dump());
    // This input is valid; the run fails only because the card's folder does not exist.
    runs.push_back({"--render-content-card", text(folder / "missing/card.png"), "--content-input",
                    text(folder / "input.json")});
    for (const auto& input : inputs) {
        const auto file = folder / (std::string(input.name) + ".json");
        quorla::test::writeFile(file, input.contents);
        runs.push_back({"--render-content-card", card, "--content-input", text(file), "--newsletter"});
    }
    // card.png must still be absent after each run, so no failure leaves a partial image.
    for (const auto& arguments : runs) {
        const auto run = orvanel(arguments, folder / "home", std::nullopt);
        EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, "Content chart rendering failed.\n") << arguments.join(' ').toStdString();
        EXPECT_FALSE(std::filesystem::exists(folder / "card.png"));
    }
}

} // namespace
} // namespace orvanel
