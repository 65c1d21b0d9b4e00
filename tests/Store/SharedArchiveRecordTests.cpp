/*
 * Tests the shared market-data archive records. The SHA-256 digest function is checked against a
 * fixture of reference vectors. SharedAssetRevision checks a downloaded snapshot body and its
 * decoded asset against a release manifest. SharedHistoryPatch replaces the tail of a stored
 * history from a digest-checked payload. Each refusal is compared by its user-facing DataError
 * message through dataErrorOf, which gives an empty string when nothing throws. Size and digest
 * are checked before parsing, and parsing before the manifest comparison, so a failure reports the
 * earliest broken stage.
 */
#include "ArchiveTestSupport.hpp"

#include "Store/DataError.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace quorla {
namespace {

using test::dailyBars;
using test::dataErrorOf;
using test::day;
using test::makeAsset;
using test::releaseOf;
using test::snapshotBody;

constexpr const char* kIntegrity = "A market-data download failed its integrity check. Your saved history is unchanged.";
constexpr const char* kMetadata = "Market-data metadata does not match the release.";
constexpr const char* kBars = "Market-data dates or prices are invalid. Your saved history is unchanged.";
constexpr const char* kPatchIntegrity = "Market-data update integrity check failed.";
constexpr const char* kFreshSnapshot = "Market-data update requires a fresh snapshot.";

// Turns each pair of hex digits into one byte. A trailing unpaired digit is dropped.
std::string hexToBytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(Sha256, MatchesNistShortMessageVectors) {
    std::istringstream lines(test::readFile(test::fixturePath("nist/SHA256ShortMsg.rsp")));
    std::string line;
    long bits = -1;
    std::string message;
    int checked = 0;
    // The fixture lists Len, Msg and MD lines for each vector. An MD line closes a vector using
    // the most recent Len and Msg.
    while (std::getline(lines, line)) {
        // Strips a carriage return so that files with CRLF line endings still match the prefixes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Len = ", 0) == 0) bits = std::stol(line.substr(6));
        // For Len = 0 the Msg line is not decoded and the message is empty. The size assertion
        // below checks every message against its declared bit length.
        if (line.rfind("Msg = ", 0) == 0) message = bits == 0 ? "" : hexToBytes(line.substr(6));
        if (line.rfind("MD = ", 0) == 0) {
            ASSERT_EQ(message.size() * 8, static_cast<std::size_t>(bits));
            EXPECT_EQ(sha256DigestText(message), line.substr(5)) << "Len = " << bits;
            ++checked;
        }
    }
    // The count makes sure the whole fixture was read, not just a part that happened to pass.
    EXPECT_EQ(checked, 65);
}

// Pads a snapshot body with JSON whitespace to an exact size.
std::string paddedBody(const Asset& asset, std::size_t size) {
    std::string body = snapshotBody(asset);
    body.append(size - body.size(), ' ');
    return body;
}

TEST(SharedAssetRevision, DecodeChecksSizeThenDigestThenContent) {
    const Asset asset = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 5));
    const std::string body = snapshotBody(asset);
    const SharedAssetRevision release = releaseOf(asset, body);

    const Asset decoded = release.decodeHistory(body);
    EXPECT_EQ(decoded.id(), "Stocks:AAPL");
    EXPECT_EQ(decoded.bars, asset.bars);
    EXPECT_EQ(decoded.providerSymbol, asset.providerSymbol);

    // Three manifests that each fail before parsing: the size one byte short, the right digest in
    // upper case, and the digest of a different body. All three report the integrity message.
    auto shortSize = release;
    shortSize.bytes -= 1;
    auto upperCase = release;
    for (char& c : upperCase.revision) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto otherDigest = release;
    otherDigest.revision = sha256DigestText(body + " ");
    for (const auto& refused : {shortSize, upperCase, otherDigest})
        EXPECT_EQ(dataErrorOf([&] { refused.decodeHistory(body); }), kIntegrity) << refused.revision;

    // Passing size and digest, the body still has to be an asset record.
    const std::string notJson = "{\"symbol\":";
    // releaseOf computes size and digest from this body, so both pass and the failure is the JSON
    // parser's own exception, not a DataError.
    EXPECT_THROW(releaseOf(asset, notJson).decodeHistory(notJson), Json::parse_error);
    // The manifest check comes last.
    auto otherSource = release;
    otherSource.source = "Marketstack";
    EXPECT_EQ(dataErrorOf([&] { otherSource.decodeHistory(body); }), kMetadata);
}

TEST(SharedAssetRevision, SnapshotSizeLimitIsEightMebibytes) {
    const Asset asset = makeAsset(AssetClass::crypto, "BTC", dailyBars("2020-01-01", 3));
    // 8,388,608 is 8 × 1024 × 1024. A body of exactly that size decodes, and one byte more is
    // refused as an integrity failure.
    const std::string atLimit = paddedBody(asset, 8'388'608);
    EXPECT_EQ(releaseOf(asset, atLimit).decodeHistory(atLimit).bars.size(), 3u);
    const std::string overLimit = paddedBody(asset, 8'388'609);
    EXPECT_EQ(dataErrorOf([&] { releaseOf(asset, overLimit).decodeHistory(overLimit); }), kIntegrity);
}

TEST(SharedAssetRevision, SkippedObservationsMustBeAWholeCount) {
    // A snapshot's own record of skipped observations, as text, so that no encoder tidies it.
    const auto bodyWith = [](const std::string& skipped) {
        Json record = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 3));
        std::string body = record.dump();
        // Splices the field in just before the record's closing brace.
        body.insert(body.size() - 1, ",\"skippedObservations\":" + skipped);
        return body;
    };
    const auto decoded = [&](const std::string& skipped) {
        const std::string body = bodyWith(skipped);
        return releaseOf(makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 3)), body).decodeHistory(body);
    };
    // Whole numbers decode even when written as 2.0, and null means absent. Fractions, negatives,
    // out-of-range values, strings and booleans throw a JSON exception.
    EXPECT_EQ(decoded("2").skippedObservations, 2);
    EXPECT_EQ(decoded("2.0").skippedObservations, 2);
    EXPECT_EQ(decoded("0").skippedObservations, 0);
    EXPECT_EQ(decoded("null").skippedObservations, std::nullopt);
    for (const char* refused : {"1.75", "-3", "1e300", "-1e300", "18446744073709551615", "\"4\"", "true"})
        EXPECT_THROW(decoded(refused), Json::exception) << refused;
}

// One row of the validation table. change edits the asset or manifest after the release was
// computed from the unedited asset, and expected is the DataError text.
struct ValidationCase {
    const char* name;
    std::function<void(Asset&, SharedAssetRevision&)> change;
    const char* expected; // nullptr: passes
};

TEST(SharedAssetRevision, ValidateTable) {
    const auto today = Dates::startOfDay(Date::now());
    // The rows show that the manifest's id, category, demo flag, count, source, basis, first day
    // and last day must match exactly. Bars must sit at midnight in strictly increasing order with
    // finite fields. Stock closes must be positive, while commodity closes may be zero or
    // negative.
    const ValidationCase cases[] = {
        {"unchanged", [](Asset&, SharedAssetRevision&) {}, nullptr},
        {"other id", [](Asset& a, SharedAssetRevision&) { a.symbol = "MSFT"; }, kMetadata},
        {"other category", [](Asset& a, SharedAssetRevision&) { a.category = AssetClass::indexes; }, kMetadata},
        {"demo", [](Asset& a, SharedAssetRevision&) { a.isDemo = true; }, kMetadata},
        {"count differs", [](Asset&, SharedAssetRevision& r) { r.observations += 1; }, kMetadata},
        {"other source", [](Asset& a, SharedAssetRevision&) { a.source = "Yahoo Finance "; }, kMetadata},
        {"other basis", [](Asset&, SharedAssetRevision& r) { r.basis = "Close"; }, kMetadata},
        {"other first day", [](Asset&, SharedAssetRevision& r) { r.firstDay = "2020-01-02"; }, kMetadata},
        {"other last day", [](Asset&, SharedAssetRevision& r) { r.lastDay = "2020-01-04"; }, kMetadata},
        {"one second after midnight",
         [](Asset& a, SharedAssetRevision&) { a.bars[2].date = a.bars[2].date.addingSeconds(1); }, kBars},
        {"same date twice", [](Asset& a, SharedAssetRevision&) { a.bars[2].date = a.bars[1].date; }, kBars},
        {"out of order", [](Asset& a, SharedAssetRevision&) { std::swap(a.bars[1], a.bars[2]); }, kBars},
        {"stock close zero", [](Asset& a, SharedAssetRevision&) { a.bars[1].close = 0; }, kBars},
        {"stock close negative", [](Asset& a, SharedAssetRevision&) { a.bars[1].close = -1; }, kBars},
        {"commodity close zero and negative",
         [](Asset& a, SharedAssetRevision& r) {
             a.category = AssetClass::commodities;
             // The manifest id follows the new category, so this row checks only the close prices.
             r.assetID = a.id();
             a.bars[1].close = 0;
             a.bars[2].close = -37.63;
         },
         nullptr},
        {"nan close", [](Asset& a, SharedAssetRevision&) { a.bars[1].close = std::nan(""); }, kBars},
        {"infinite volume",
         [](Asset& a, SharedAssetRevision&) { a.bars[1].volume = std::numeric_limits<double>::infinity(); }, kBars},
        {"nan open", [](Asset& a, SharedAssetRevision&) { a.bars[1].open = std::nan(""); }, kBars},
        {"finite volume and high",
         [](Asset& a, SharedAssetRevision&) {
             a.bars[1].volume = 0;
             a.bars[1].high = 120;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        Asset asset = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 5));
        SharedAssetRevision release = releaseOf(asset, snapshotBody(asset));
        c.change(asset, release);
        const std::string outcome = dataErrorOf([&] { release.validate(asset); });
        EXPECT_EQ(outcome, c.expected ? c.expected : "") << c.name;
    }

    // The clock decides what is in the future: today passes, tomorrow does not.
    Asset recent = makeAsset(AssetClass::crypto, "ETH", {{today.addingSeconds(-86400), 1}, {today, 2}});
    // validate takes only the asset, so an empty body is enough for these releases.
    EXPECT_NO_THROW(releaseOf(recent, "").validate(recent));
    // Validation compares against the live clock, so a bar dated tomorrow is refused.
    Asset future = makeAsset(AssetClass::crypto, "ETH", {{today, 1}, {today.addingSeconds(86400), 2}});
    EXPECT_EQ(dataErrorOf([&] { releaseOf(future, "").validate(future); }), kBars);
}

TEST(SharedAssetRevision, ObservationCountBounds) {
    const auto today = Dates::startOfDay(Date::now());
    const auto endingToday = [&](int count) {
        auto bars = dailyBars("2000-01-01", count);
        // Shifts the whole series so its last bar is today, so the future-date rule never fires
        // and only the count varies.
        const auto shift = Dates::dayNumber(today) - Dates::dayNumber(bars.back().date);
        for (auto& bar : bars) bar.date = Dates::fromDayNumber(Dates::dayNumber(bar.date) + shift);
        return makeAsset(AssetClass::crypto, "BTC", std::move(bars));
    };
    for (const auto& [count, expected] : std::vector<std::pair<int, const char*>>{
             {1, kMetadata}, {2, nullptr}, {50'000, nullptr}, {50'001, kMetadata}}) {
        const Asset asset = endingToday(count);
        EXPECT_EQ(dataErrorOf([&] { releaseOf(asset, "").validate(asset); }), expected ? expected : "")
            << count;
    }
}

TEST(SharedAssetRevision, JsonUsesSnakeCaseKeysInFieldOrder) {
    // Keys are snake case, unknown keys such as extra are ignored, and freshnessNote is optional.
    const auto json = Json::parse(R"({"asset_id":"Stocks:A","revision":"ab","bytes":12,"observations":3,
        "first_day":"2020-01-01","last_day":"2020-01-03","source":"S","basis":"B","extra":true})");
    const auto release = json.get<SharedAssetRevision>();
    EXPECT_EQ(release.assetID, "Stocks:A");
    EXPECT_EQ(release.bytes, 12);
    EXPECT_FALSE(release.freshnessNote);
    // OrderedJson keeps insertion order, so this pins the encoder's key order and shows that an
    // absent freshnessNote is left out.
    EXPECT_EQ(OrderedJson(release).dump(),
              R"({"asset_id":"Stocks:A","revision":"ab","bytes":12,"observations":3,"first_day":"2020-01-01",)"
              R"("last_day":"2020-01-03","source":"S","basis":"B"})");
    auto noted = release;
    noted.freshnessNote = "Daily close";
    EXPECT_EQ(Json(noted).get<SharedAssetRevision>().freshnessNote, "Daily close");

    for (const char* key : {"asset_id", "revision", "bytes", "observations", "first_day", "last_day", "source", "basis"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<SharedAssetRevision>(), Json::exception) << key;
    }
    auto fractional = json;
    // bytes must be a whole number, so 12.5 throws instead of being truncated.
    fractional["bytes"] = 12.5;
    EXPECT_THROW(fractional.get<SharedAssetRevision>(), Json::exception);
}

// ---- patches ----

const std::string kBase = std::string(64, 'a');
// kBase and kNext are well-formed 64-character lower-case hex revisions, used as the stored
// revision and the resulting revision of every patch.
const std::string kNext = std::string(64, 'b');

// Builds a payload that moves from kBase to kNext and whose bars replace the target's bars from
// startIndex on.
Json payloadFor(const Asset& target, std::size_t startIndex) {
    return test::patchPayload(kBase, kNext, target, startIndex);
}

TEST(SharedHistoryPatch, AppliesOverTheKeptPrefix) {
    const Asset stored = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 5));
    Asset target = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 7, 100));
    target.bars[4].close = 55; // a revised bar after the kept prefix
    target.name = "Apple Inc.";
    target.fetchedAt = day("2020-01-08").addingSeconds(3600.5);
    target.skippedObservations = 2;

    // Start 0 replaces every bar. Start 4 keeps the first four stored bars, so the revised bar at
    // index 4 comes from the target. Start 5 keeps all stored bars and appends two. In each case
    // name, fetchedAt and skippedObservations come from the patch.
    for (const std::size_t start : {std::size_t{0}, std::size_t{4}, std::size_t{5}}) {
        const auto [asset, revision] = test::patchFromPayload(payloadFor(target, start))
                                           .applying(stored, kBase);
        EXPECT_EQ(revision, kNext);
        EXPECT_EQ(asset.name, "Apple Inc.");
        EXPECT_EQ(asset.fetchedAt, target.fetchedAt);
        EXPECT_EQ(asset.skippedObservations, 2);
        std::vector<PriceBar> expected(stored.bars.begin(), stored.bars.begin() + static_cast<std::ptrdiff_t>(start));
        expected.insert(expected.end(), target.bars.begin() + static_cast<std::ptrdiff_t>(start), target.bars.end());
        EXPECT_EQ(asset.bars, expected) << start;
        EXPECT_EQ(asset.bars.size(), 7u);
    }
}

TEST(SharedHistoryPatch, RefusalTable) {
    const Asset stored = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 5));
    const Asset target = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 6));
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"upper-case revision", [](Json& p) { p["revision"] = std::string(64, 'C'); }, nullptr},
        {"start after the stored bars", [](Json& p) { p["startIndex"] = 6; }, kFreshSnapshot},
        {"negative start", [](Json& p) { p["startIndex"] = -1; }, kFreshSnapshot},
        {"version 2", [](Json& p) { p["version"] = 2; }, kFreshSnapshot},
        {"other base revision", [](Json& p) { p["baseRevision"] = std::string(64, 'c'); }, kFreshSnapshot},
        {"revision of 63", [](Json& p) { p["revision"] = std::string(63, 'b'); }, kFreshSnapshot},
        {"revision of 65", [](Json& p) { p["revision"] = std::string(65, 'b'); }, kFreshSnapshot},
        {"fullwidth digit", [](Json& p) { p["revision"] = std::string(63, 'b') + "\xEF\xBC\x91"; }, kFreshSnapshot},
        {"non-hex letter", [](Json& p) { p["revision"] = std::string(63, 'b') + "g"; }, kFreshSnapshot},
        {"metadata with a bar", [](Json& p) { p["metadata"]["bars"] = Json::array({p["bars"][0]}); }, kFreshSnapshot},
        {"other symbol", [](Json& p) { p["metadata"]["symbol"] = "MSFT"; }, kFreshSnapshot},
        {"other category", [](Json& p) { p["metadata"]["category"] = "Indexes"; }, kFreshSnapshot},
    };
    // Every other row asks for a fresh snapshot. The rows are a start beyond the five stored bars
    // or below zero, version 2, and a base that is not the stored revision. They also cover a
    // revision that is not exactly 64 hex characters, and metadata that carries bars or names
    // another asset.
    for (const auto& c : cases) {
        Json payload = payloadFor(target, 5);
        c.change(payload);
        const auto patch = test::patchFromPayload(payload);
        EXPECT_EQ(dataErrorOf([&] { patch.applying(stored, kBase); }), c.expected ? c.expected : "")
            << c.name;
    }

    auto missingKey = payloadFor(target, 5);
    missingKey.erase("version");
    // A missing key or a fractional start fails in JSON decoding, not as a DataError.
    EXPECT_THROW(test::patchFromPayload(missingKey).applying(stored, kBase), Json::exception);
    auto fractionalStart = payloadFor(target, 5);
    fractionalStart["startIndex"] = 4.5;
    EXPECT_THROW(test::patchFromPayload(fractionalStart).applying(stored, kBase), Json::exception);
}

TEST(SharedHistoryPatch, BodyLimitAndDigest) {
    const Asset stored = makeAsset(AssetClass::stocks, "AAPL", dailyBars("2020-01-01", 5));
    const std::string payload = payloadFor(stored, 5).dump();
    // Pads the serialized payload with spaces to an exact byte size.
    const auto padded = [&](std::size_t size) { return payload + std::string(size - payload.size(), ' '); };

    // 500,000 bytes is the largest accepted patch body. One byte more fails the integrity check,
    // as does an upper-case digest.
    const std::string atLimit = padded(500'000);
    EXPECT_NO_THROW(SharedHistoryPatch(atLimit, sha256DigestText(atLimit)).applying(stored, kBase));
    const std::string overLimit = padded(500'001);
    EXPECT_EQ(dataErrorOf([&] { SharedHistoryPatch(overLimit, sha256DigestText(overLimit)).applying(stored, kBase); }),
              kPatchIntegrity);
    std::string upper = sha256DigestText(payload);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(dataErrorOf([&] { SharedHistoryPatch(payload, upper).applying(stored, kBase); }), kPatchIntegrity);

    // Encoding keeps the body text unchanged, and an object that has only a body is refused on
    // decoding.
    const auto json = Json(SharedHistoryPatch(payload, "x"));
    EXPECT_EQ(json.get<SharedHistoryPatch>().body, payload);
    EXPECT_THROW(Json::parse(R"({"body":"x"})").get<SharedHistoryPatch>(), Json::exception);
}

} // namespace
} // namespace quorla
