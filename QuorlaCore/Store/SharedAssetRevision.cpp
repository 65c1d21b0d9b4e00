/*
 * Checks a downloaded snapshot against its manifest entry and maps manifest entries to and from
 * JSON. decodeHistory checks the size and the digest before parsing anything. validate then
 * compares the parsed asset with the entry and checks each bar. A mismatch throws DataError with
 * one of three user-facing messages. The plain Json writer converts the ordered form, so both
 * writers produce the same keys.
 */
#include "Store/SharedAssetRevision.hpp"

#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/JsonInteger.hpp"
#include "Store/Sha256.hpp"

#include <cmath>

namespace quorla {
namespace {

constexpr const char* kIntegrityMessage =
    "A market-data download failed its integrity check. Your saved history is unchanged.";
constexpr const char* kMetadataMessage = "Market-data metadata does not match the release.";
constexpr const char* kBarsMessage = "Market-data dates or prices are invalid. Your saved history is unchanged.";

// Day text of a date, or nothing for a date too far out to have one (it can match no manifest day).
std::optional<std::string> dayText(Date date) {
    // The negated comparison also turns NaN away. Beyond 1e11 seconds no day text is formed.
    if (!(std::abs(date.unixSeconds()) < 1e11)) return std::nullopt;
    return Dates::string(date);
}

// A missing value counts as finite.
bool isFinite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

bool isCleanBar(const PriceBar& bar, AssetClass category, Date today) {
    if (!std::isfinite(bar.close)) return false;
    // Commodities may close at zero or below; every other category must close strictly above zero.
    if (category != AssetClass::commodities && !(bar.close > 0)) return false;
    // A bar must sit exactly on a whole multiple of Dates::kSecondsPerDay, that is, at 00:00 UTC.
    if (!(std::fmod(bar.date.unixSeconds(), Dates::kSecondsPerDay) == 0)) return false;
    if (bar.date > today) return false;
    return isFinite(bar.open) && isFinite(bar.high) && isFinite(bar.low) && isFinite(bar.rawClose) &&
           isFinite(bar.adjustedClose) && isFinite(bar.volume);
}

} // namespace

Asset SharedAssetRevision::decodeHistory(std::string_view body) const {
    // The size is checked against both the cap and the manifest before hashing, so an oversized
    // body is never hashed.
    if (body.size() > kMaximumSnapshotBytes || static_cast<std::int64_t>(body.size()) != bytes)
        throw DataError::invalid(kIntegrityMessage);
    // The digests are compared as exact text, so only a lowercase manifest revision can match.
    if (sha256DigestText(body) != revision) throw DataError::invalid(kIntegrityMessage);
    const Asset asset = Json::parse(body).get<Asset>();
    validate(asset);
    return asset;
}

void SharedAssetRevision::validate(const Asset& asset) const {
    // front() and back() are reached only after bars.size() equals observations and observations
    // is at least 2, because && short-circuits; the vector therefore cannot be empty there.
    const bool metadataMatches =
        asset.id() == assetID && !asset.isDemo && static_cast<std::int64_t>(asset.bars.size()) == observations &&
        observations >= kMinimumObservations && observations <= kMaximumObservations && asset.source == source &&
        asset.adjustment == basis && dayText(asset.bars.front().date) == firstDay &&
        dayText(asset.bars.back().date) == lastDay;
    if (!metadataMatches) throw DataError::invalid(kMetadataMessage);

    const Date today = Dates::startOfDay(Date::now());
    for (std::size_t i = 0; i < asset.bars.size(); ++i) {
        const PriceBar& bar = asset.bars[i];
        // Each date must be strictly later than the one before, so duplicate days fail.
        const bool ascending = i == 0 || bar.date > asset.bars[i - 1].date;
        if (!ascending || !isCleanBar(bar, asset.category, today)) throw DataError::invalid(kBarsMessage);
    }
}

void to_json(OrderedJson& json, const SharedAssetRevision& revision) {
    json = OrderedJson::object();
    json["asset_id"] = revision.assetID;
    json["revision"] = revision.revision;
    json["bytes"] = revision.bytes;
    json["observations"] = revision.observations;
    json["first_day"] = revision.firstDay;
    json["last_day"] = revision.lastDay;
    json["source"] = revision.source;
    json["basis"] = revision.basis;
    // freshness_note is omitted when it is absent.
    if (revision.freshnessNote) json["freshness_note"] = *revision.freshnessNote;
}

void to_json(Json& json, const SharedAssetRevision& revision) {
    OrderedJson ordered;
    to_json(ordered, revision);
    json = Json(ordered);
}

void from_json(const Json& json, SharedAssetRevision& revision) {
    revision.assetID = json.at("asset_id").get<std::string>();
    revision.revision = json.at("revision").get<std::string>();
    revision.bytes = requiredInteger(json, "bytes");
    revision.observations = requiredInteger(json, "observations");
    revision.firstDay = json.at("first_day").get<std::string>();
    revision.lastDay = json.at("last_day").get<std::string>();
    revision.source = json.at("source").get<std::string>();
    revision.basis = json.at("basis").get<std::string>();
    // The optional counterpart of the key that to_json omits when there is no note.
    revision.freshnessNote = getOptional<std::string>(json, "freshness_note");
}

} // namespace quorla
