/*
 * Tests BundledHistoryIdentity. The canonical encoding has sorted keys, no spaces and escaped
 * slashes, and the fingerprint is the SHA-256 of that encoding. `matches` checks an asset against
 * a map from asset id to listed fingerprints. `load` reads the resource through ResourceLocator
 * and takes the first copy found, even when that copy is unusable. `fingerprintsOf` keys
 * fingerprints by asset id.
 */
#include "ArchiveTestSupport.hpp"

#include "Store/BundledHistoryIdentity.hpp"
#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

using test::dailyBars;
using test::makeAsset;

// The sample mixes a slash in the symbol, one bar with open and volume, one bar with close only, a
// fractional fetch time and skipped observations.
Asset sampleAsset() {
    Asset asset("BRK/B", "Berkshire Hathaway", AssetClass::stocks, "USD",
                {{test::day("2020-01-02"), 228.39, 227.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1e6},
                 {test::day("2020-01-03"), 226.18}},
                "Yahoo Finance", "Adjusted close", false);
    asset.providerSymbol = "BRK-B";
    asset.fetchedAt = Date{808'000'000.25};
    asset.skippedObservations = 3;
    return asset;
}

TEST(BundledHistoryIdentity, CanonicalEncodingIsSortedCompactWithEscapedSlashes) {
    // Absent optional fields are omitted. Dates appear as seconds with a ".0", and volume 1e6
    // prints as 1000000.0.
    EXPECT_EQ(BundledHistoryIdentity::canonicalEncoding(sampleAsset()),
              R"({"adjustment":"Adjusted close","bars":[{"close":228.39,"date":599616000.0,"open":227.5,)"
              R"("volume":1000000.0},{"close":226.18,"date":599702400.0}],"category":"Stocks","currency":"USD",)"
              R"("fetchedAt":808000000.25,"isDemo":false,"name":"Berkshire Hathaway","providerSymbol":"BRK-B",)"
              R"("skippedObservations":3,"source":"Yahoo Finance","symbol":"BRK\/B"})");
    EXPECT_EQ(BundledHistoryIdentity::fingerprint(sampleAsset()),
              sha256DigestText(BundledHistoryIdentity::canonicalEncoding(sampleAsset())));
}

TEST(BundledHistoryIdentity, AnyDifferenceChangesTheFingerprint) {
    const auto base = BundledHistoryIdentity::fingerprint(sampleAsset());
    EXPECT_EQ(base.size(), 64u);
    auto zeroVolume = sampleAsset();
    // A volume moving from absent to zero must count as a change.
    zeroVolume.bars[1].volume = 0;
    auto noExchange = sampleAsset();
    noExchange.exchangeTimezone = "";
    auto laterFetch = sampleAsset();
    // A one-millisecond shift in fetch time must also change the fingerprint.
    laterFetch.fetchedAt = laterFetch.fetchedAt->addingSeconds(1e-3);
    for (const auto& changed : {zeroVolume, noExchange, laterFetch})
        EXPECT_NE(BundledHistoryIdentity::fingerprint(changed), base);
}

TEST(BundledHistoryIdentity, MatchesOnlyListedFingerprintsOfTheSameId) {
    const Asset asset = sampleAsset();
    const auto print = BundledHistoryIdentity::fingerprint(asset);
    // One listed fingerprint that equals is enough; the other entry does not prevent the match.
    EXPECT_TRUE(BundledHistoryIdentity::matches(asset, {{asset.id(), {std::string(64, '0'), print}}}));
    EXPECT_FALSE(BundledHistoryIdentity::matches(asset, {}));
    EXPECT_FALSE(BundledHistoryIdentity::matches(asset, {{asset.id(), {}}}));
    // The same fingerprint filed under a different id does not match.
    EXPECT_FALSE(BundledHistoryIdentity::matches(asset, {{"Indexes:BRK/B", {print}}}));

    auto broken = asset;
    // A NaN price cannot be encoded, so `fingerprint` throws while `matches` reports false.
    broken.bars[0].high = std::nan("");
    EXPECT_THROW(BundledHistoryIdentity::fingerprint(broken), Json::exception);
    EXPECT_FALSE(BundledHistoryIdentity::matches(broken, {{asset.id(), {print}}}));
}

TEST(BundledHistoryIdentity, ResourceIsReadFromTheFirstCopyFound) {
    test::TempDir dir;
    const std::string name = BundledHistoryIdentity::kResourceName;
    test::writeFile(dir / "core" / name, R"({"Stocks:A":["ab","cd"],"Crypto:B":[]})");
    {
        // The app folder has no copy yet, so the core copy is read.
        ResourceLocator::ScopedOverride paths(dir / "app", dir / "core");
        const auto loaded = BundledHistoryIdentity::load();
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded.at("Stocks:A"), (std::vector<std::string>{"ab", "cd"}));
    }
    {
        // With no copy anywhere, `load` gives an empty map.
        ResourceLocator::ScopedOverride paths(dir / "nowhere", dir / "nowhere");
        EXPECT_TRUE(BundledHistoryIdentity::load().empty());
    }
    // The app copy is found first; it is malformed, so `load` returns empty instead of falling
    // back to core.
    test::writeFile(dir / "app" / name, R"({"Stocks:A":"ab"})"); // not a list: an unusable first copy
    {
        ResourceLocator::ScopedOverride paths(dir / "app", dir / "core");
        EXPECT_TRUE(BundledHistoryIdentity::load().empty());
    }
}

TEST(BundledHistoryIdentity, FingerprintsOfKeysEachAssetById) {
    const Asset a = makeAsset(AssetClass::stocks, "A", dailyBars("2020-01-01", 3));
    const Asset b = makeAsset(AssetClass::crypto, "B", dailyBars("2020-01-01", 4));
    const auto prints = BundledHistoryIdentity::fingerprintsOf({a, b});
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_TRUE(BundledHistoryIdentity::matches(a, prints));
    EXPECT_TRUE(BundledHistoryIdentity::matches(b, prints));
    // Prints filed under the wrong asset's id do not match.
    EXPECT_FALSE(BundledHistoryIdentity::matches(a, {{a.id(), prints.at(b.id())}}));
}

} // namespace
} // namespace quorla
