/*
 * Implements the derived values of Asset and the JSON mapping of PriceBar and Asset. This mapping
 * defines the text that BundledHistoryIdentity hashes, so renaming or adding a key changes every
 * fingerprint. The order of assignments here does not change it, since the Json objects keep their
 * keys sorted.
 */
#include "Store/Asset.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

std::string Asset::id() const {
    std::string result(rawValue(category));
    result += ':';
    result += symbol;
    return result;
}

double Asset::latest() const { return bars.empty() ? 0 : bars.back().close; }

double Asset::years() const {
    if (bars.empty()) return 0;
    // 31,557,600 seconds is 365.25 days of 86,400 seconds; a single bar gives 0 because the first
    // and last bar coincide.
    return bars.back().date.secondsSince(bars.front().date) / 31'557'600.0;
}

bool Asset::needsCorporateActionRepair() const {
    // Exact, case-sensitive match on all three fields; any change to the stored source or
    // adjustment text stops the history from being flagged.
    return category == AssetClass::stocks && source == "Marketstack" &&
           adjustment == "Marketstack adjusted close; latest continuous US-listed history";
}

void to_json(Json& json, const PriceBar& bar) {
    json = Json::object();
    json["date"] = bar.date;
    json["close"] = bar.close;
    putOptional(json, "open", bar.open);
    putOptional(json, "high", bar.high);
    putOptional(json, "low", bar.low);
    putOptional(json, "rawClose", bar.rawClose);
    putOptional(json, "adjustedClose", bar.adjustedClose);
    putOptional(json, "volume", bar.volume);
}

void from_json(const Json& json, PriceBar& bar) {
    // Required keys are read with at(), which throws when the key is missing, so a bar without
    // date or close makes from_json throw; the other fields may be absent.
    bar.date = json.at("date").get<Date>();
    bar.close = json.at("close").get<double>();
    bar.open = getOptional<double>(json, "open");
    bar.high = getOptional<double>(json, "high");
    bar.low = getOptional<double>(json, "low");
    bar.rawClose = getOptional<double>(json, "rawClose");
    bar.adjustedClose = getOptional<double>(json, "adjustedClose");
    bar.volume = getOptional<double>(json, "volume");
}

void to_json(Json& json, const Asset& asset) {
    json = Json::object();
    json["symbol"] = asset.symbol;
    json["name"] = asset.name;
    json["category"] = asset.category;
    json["currency"] = asset.currency;
    json["bars"] = asset.bars;
    json["source"] = asset.source;
    json["adjustment"] = asset.adjustment;
    json["isDemo"] = asset.isDemo;
    putOptional(json, "providerSymbol", asset.providerSymbol);
    putOptional(json, "fetchedAt", asset.fetchedAt);
    putOptional(json, "exchangeTimezone", asset.exchangeTimezone);
    putOptional(json, "skippedObservations", asset.skippedObservations);
}

void from_json(const Json& json, Asset& asset) {
    // As for bars, every key read with at() is required.
    asset.symbol = json.at("symbol").get<std::string>();
    asset.name = json.at("name").get<std::string>();
    asset.category = json.at("category").get<AssetClass>();
    asset.currency = json.at("currency").get<std::string>();
    // The bars are taken as stored; their order and finiteness are not checked here.
    asset.bars = json.at("bars").get<std::vector<PriceBar>>();
    asset.source = json.at("source").get<std::string>();
    asset.adjustment = json.at("adjustment").get<std::string>();
    asset.isDemo = json.at("isDemo").get<bool>();
    asset.providerSymbol = getOptional<std::string>(json, "providerSymbol");
    asset.fetchedAt = getOptional<Date>(json, "fetchedAt");
    asset.exchangeTimezone = getOptional<std::string>(json, "exchangeTimezone");
    asset.skippedObservations = optionalCount(json, "skippedObservations");
}

} // namespace quorla
