/*
 * Decides whether a backend quote may replace an asset's last close, and reads quotes from JSON.
 * usable checks identity, price and age, then applies a per-category rule comparing the quote time
 * with the last bar; stocks are compared against the quote's New York calendar day.
 */
#include "Acquisition/MarketQuote.hpp"

#include "Store/Dates.hpp"
#include "Support/InternetDateTime.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <cmath>
#include <cstdint>

namespace quorla {
namespace {

std::string newYorkDay(Date instant) {
    // Looked up once; the tz database's rules apply daylight saving.
    static const date::time_zone* const zone = date::locate_zone("America/New_York");
    using namespace std::chrono;
    const auto local = zone->to_local(
        date::sys_seconds{seconds{static_cast<std::int64_t>(std::floor(instant.unixSeconds()))}});
    return Dates::string(Dates::fromDayNumber(date::floor<date::days>(local).time_since_epoch().count()));
}

} // namespace

std::optional<Date> MarketQuote::date() const { return parseInternetDateTime(quotedAt); }

bool MarketQuote::usable(const Asset& asset, Date now) const {
    if (assetID != asset.id() || currency != asset.currency) return false;
    if (!std::isfinite(price) || !(price > 0)) return false;
    const auto quoted = date();
    // Up to 60 s in the future is tolerated; the age must stay under seven days, and a NaN age
    // fails.
    if (!quoted || *quoted > now.addingSeconds(60)) return false;
    if (!(now.secondsSince(*quoted) < 604'800)) return false;
    if (asset.bars.empty()) return false;
    const PriceBar& last = asset.bars.back();
    switch (asset.category) {
    case AssetClass::crypto: return *quoted > last.date;
    case AssetClass::stocks: return Dates::string(last.date) < newYorkDay(*quoted);
    case AssetClass::indexes:
    case AssetClass::commodities: return false;
    }
    return false;
}

void from_json(const Json& json, MarketQuote& quote) {
    quote.assetID = json.at("asset_id").get<std::string>();
    const Json& price = json.at("price");
    // Explicit because get<double> would also accept a JSON boolean.
    if (!price.is_number()) throw nlohmann::json::type_error::create(302, "price must be a number", &price);
    quote.price = price.get<double>();
    quote.currency = json.at("currency").get<std::string>();
    quote.quotedAt = json.at("quoted_at").get<std::string>();
    quote.source = json.at("source").get<std::string>();
}

} // namespace quorla
