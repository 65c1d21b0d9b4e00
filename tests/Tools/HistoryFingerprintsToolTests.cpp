/*
 * Runs the built history-fingerprints tool on a small seed database and checks that what it writes
 * is exactly what BundledHistoryIdentity loads and matches against, and that a missing seed makes
 * it fail without writing. Each test builds its inputs in a temporary folder, starts the tool
 * through the shell with runTool, then reads the results back through the store and the resource
 * locator.
 */
#include "Store/BundledHistoryIdentity.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace quorla {
namespace {

// Returns the tool's exit code, or -1 when it did not exit normally (for instance, when a signal
// ended it); stdout and stderr both go to `log` so a failing assertion can print them.
int runTool(const std::string& arguments, const std::filesystem::path& log) {
    const auto tool = test::buildDirectory() / "bin" / "history-fingerprints";
    const std::string command = "'" + tool.string() + "' " + arguments + " >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bar i closes at 10.0 + i * 0.25 on consecutive day numbers, with volume 1e9 + i; for count 30
// the last close is 17.25.
Asset sample(AssetClass category, std::string symbol, int count) {
    std::vector<PriceBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({Dates::fromDayNumber(18262 + i), 10.0 + i * 0.25, 10.0, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, 1e9 + i});
    Asset asset(std::move(symbol), "Sample / Test", category, "USD", std::move(bars), "Yahoo Finance",
                "Adjusted close", false);
    asset.fetchedAt = Date{789'000'000.125};
    return asset;
}

// The resource the tool writes is what the store's check accepts for the seed's histories.
TEST(HistoryFingerprintsTool, WritesTheFingerprintsTheCheckMatches) {
    test::TempDir dir;
    const auto seedFile = dir / "seed-history.sqlite";
    {
        HistoryStore seed(seedFile);
        seed.replace(sample(AssetClass::stocks, "BRK/B", 30), false);
        seed.replace(sample(AssetClass::crypto, "BTC", 5), false);
    }
    const auto output = dir / "resources" / "bundled-history-fingerprints.json";
    std::filesystem::create_directories(output.parent_path());
    ASSERT_EQ(runTool("--seed '" + seedFile.string() + "' --output '" + output.string() + "'", dir / "log"), 0)
        << test::readFile(dir / "log");

    // For the rest of this scope the locator is pointed at the temporary folders, the second being
    // the one the tool wrote into.
    ResourceLocator::ScopedOverride paths(dir / "none", output.parent_path());
    const auto loaded = BundledHistoryIdentity::load();
    // One entry per seeded asset, BRK/B and BTC.
    ASSERT_EQ(loaded.size(), 2u);
    for (const auto& asset : HistoryStore(seedFile, true).allAssets()) {
        EXPECT_EQ(loaded.at(asset.id()).size(), 1u);
        EXPECT_TRUE(BundledHistoryIdentity::matches(asset, loaded)) << asset.id();
    }
    // A history changed after shipping no longer matches.
    auto changed = *HistoryStore(seedFile, true).asset("Crypto:BTC");
    // Dropping only the last bar's volume is enough to make the fingerprint differ.
    changed.bars.back().volume.reset();
    EXPECT_FALSE(BundledHistoryIdentity::matches(changed, loaded));
}

TEST(HistoryFingerprintsTool, FailsWithoutASeed) {
    test::TempDir dir;
    const auto output = dir / "out.json";
    EXPECT_EQ(runTool("--seed '" + (dir / "missing.sqlite").string() + "' --output '" + output.string() + "'",
                      dir / "log"),
              1);
    EXPECT_NE(test::readFile(dir / "log").find("No seed database at"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
} // namespace quorla
