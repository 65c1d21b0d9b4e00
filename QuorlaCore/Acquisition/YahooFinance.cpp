/*
 * Builds the daily chart request for one market symbol and turns the JSON reply into an Asset.
 * decode walks chart, then result, then meta and indicators, and refuses replies whose
 * granularity, instrument type or array lengths do not fit the category. It then converts each
 * timestamp into a calendar day in the exchange's own time zone. Rows of the exchange's running
 * day are dropped, rows without a usable close are counted as skipped, and the remaining bars are
 * sorted by date. Stocks take the adjusted close as their price; other categories take the raw
 * close.
 */
#include "Acquisition/YahooFinance.hpp"

#include "Acquisition/UrlEncoding.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace quorla::YahooFinance {
namespace {

std::string_view expectedInstrumentType(AssetClass category) {
    switch (category) {
    case AssetClass::stocks: return "EQUITY";
    case AssetClass::indexes: return "INDEX";
    case AssetClass::crypto: return "CRYPTOCURRENCY";
    case AssetClass::commodities: return "FUTURE";
    }
    return "";
}

std::string_view adjustmentText(AssetClass category) {
    switch (category) {
    case AssetClass::stocks: return "Yahoo adjusted close";
    case AssetClass::commodities: return "Yahoo futures close · roll not adjusted";
    case AssetClass::indexes:
    case AssetClass::crypto: return "Unadjusted close";
    }
    return "";
}

// Null, NaN, infinite and non-numeric entries all read as absent, so a gap in any price column
// becomes an empty value rather than a zero.
std::optional<double> finiteNumber(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Entry j of an optional array; absent when the array is missing, too short or the entry no number.
std::optional<double> entry(const Json* array, std::size_t j) {
    if (!array || j >= array->size()) return std::nullopt;
    return finiteNumber((*array)[j]);
}

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* arrayMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

const Json* firstObjectOf(const Json* array) {
    if (!array || !array->is_array() || array->empty() || !array->front().is_object()) return nullptr;
    return &array->front();
}

std::optional<std::string> stringMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

[[noreturn]] void fail(std::string message) { throw DataError::invalid(std::move(message)); }

// A single unusable timestamp rejects the whole reply rather than one row, because every price
// array is matched to the timestamps by position.
std::vector<double> timestampsOf(const Json& result, const std::string& provider) {
    const Json* timestamps = arrayMember(result, "timestamp");
    if (!timestamps) fail("Yahoo returned no daily prices for " + provider + ".");
    std::vector<double> values;
    values.reserve(timestamps->size());
    for (const auto& value : *timestamps) {
        const auto number = finiteNumber(value);
        if (!number) fail("Yahoo returned no daily prices for " + provider + ".");
        values.push_back(*number);
    }
    return values;
}

const date::time_zone* exchangeZone(const Json& meta) {
    const auto name = stringMember(meta, "exchangeTimezoneName");
    if (name) {
        try {
            // locate_zone throws for an unknown name, and that case falls through to the same
            // failure as a missing name.
            return date::locate_zone(*name);
        } catch (const std::exception&) {
        }
    }
    fail("Yahoo exchange timezone is missing or invalid.");
}

// The first instant of the exchange's calendar day that holds `now`, in seconds since 1970.
double startOfExchangeDay(const date::time_zone* zone, Date now) {
    using namespace std::chrono;
    // The instant is floored to whole seconds, its local date is taken, and that date's local
    // midnight is converted back. Where midnight occurs twice, choose::earliest takes the first.
    const auto instant = date::sys_seconds{seconds{static_cast<std::int64_t>(std::floor(now.unixSeconds()))}};
    const auto localDay = date::floor<date::days>(zone->to_local(instant));
    const auto start = zone->to_sys(date::local_seconds{localDay}, date::choose::earliest);
    return static_cast<double>(start.time_since_epoch().count());
}

// Beyond this the calendar arithmetic cannot form a day (a little over 30,000 years either way).
constexpr double kLargestTimestamp = 9.0e11;

std::int64_t exchangeDay(const date::time_zone* zone, double timestamp) {
    // The negated comparison also rejects NaN.
    if (!(std::abs(timestamp) < kLargestTimestamp)) fail("Invalid observation date.");
    using namespace std::chrono;
    const auto instant = date::sys_seconds{seconds{static_cast<std::int64_t>(std::floor(timestamp))}};
    const auto localDay = date::floor<date::days>(zone->to_local(instant));
    // Days count from 1970-01-01 in local time. Timestamp 0 in a zone five hours west of UTC is 31
    // December 1969 at 19:00, so it gives day −1.
    return localDay.time_since_epoch().count();
}

} // namespace

HttpRequest request(const MarketSymbol& symbol, Date now, std::string_view baseURL) {
    const auto wholeSeconds = [](Date date) {
        return std::to_string(static_cast<std::int64_t>(std::trunc(date.unixSeconds())));
    };
    HttpRequest request;
    // Path-segment encoding keeps a provider symbol from changing the address: "^GSPC" becomes
    // "%5EGSPC". The range runs from Dates::month(now, -1200) to now, with both ends truncated to
    // whole seconds.
    request.url = std::string(baseURL) + "/v8/finance/chart/" + percentEncodedPathSegment(symbol.yahoo) +
                  "?period1=" + wholeSeconds(Dates::month(now, -1200)) + "&period2=" + wholeSeconds(now) +
                  "&interval=1d&events=div,splits&includeAdjustedClose=true";
    request.idleTimeout = 45;
    request.headers = {{"User-Agent", "OrvanelLumet/1.4 personal-market-research"}, {"Accept", "application/json"}};
    request.maximumBytes = kMaximumReplyBytes;
    return request;
}

Asset decode(std::string_view body, const MarketSymbol& symbol, Date now) {
    const std::string& provider = symbol.yahoo;
    const Json root = Json::parse(body);

    const Json* chart = root.is_object() ? member(root, "chart") : nullptr;
    if (!chart || !chart->is_object()) fail("Yahoo returned an unexpected response for " + provider + ".");
    // An error object is reported with its own description; a null error is ignored and parsing
    // goes on.
    if (const Json* error = member(*chart, "error"); error && error->is_object())
        fail("Yahoo: " + stringMember(*error, "description").value_or("symbol unavailable"));

    const Json* result = firstObjectOf(member(*chart, "result"));
    const Json* meta = result ? member(*result, "meta") : nullptr;
    const Json* indicators = result ? member(*result, "indicators") : nullptr;
    if (!meta || !meta->is_object() || !indicators || !indicators->is_object())
        fail("Yahoo returned no daily prices for " + provider + ".");
    const std::vector<double> timestamps = timestampsOf(*result, provider);
    const Json* quote = firstObjectOf(member(*indicators, "quote"));
    if (!quote) fail("Yahoo returned no daily prices for " + provider + ".");

    // A missing dataGranularity compares unequal to "1d" and is refused in the same way as a wrong
    // one.
    if (stringMember(*meta, "dataGranularity") != "1d")
        fail("Yahoo did not return daily granularity; existing history was retained.");
    // An absent instrumentType is accepted; only a present one that differs from the category's
    // expected type is refused.
    if (const auto type = stringMember(*meta, "instrumentType");
        type && *type != expectedInstrumentType(symbol.category))
        fail(provider + " is a Yahoo " + *type + ", which does not match " + std::string(label(symbol.category)) +
             ". Choose the correct category; ETF proxies should not be labeled as their underlying asset.");

    const Json* adjustedEntry = firstObjectOf(member(*indicators, "adjclose"));
    const Json* adjusted = adjustedEntry ? arrayMember(*adjustedEntry, "adjclose") : nullptr;
    const bool isStock = symbol.category == AssetClass::stocks;
    // Only stocks require adjusted closes. For other categories the adjclose array, when present,
    // is kept only as an optional extra column.
    if (isStock && !adjusted) fail("Adjusted stock history is missing; refusing to mix raw and adjusted prices.");

    const auto* zone = exchangeZone(*meta);
    const double dayStart = startOfExchangeDay(zone, now);

    const Json* close = arrayMember(*quote, "close");
    // Close must match timestamps one to one, and adjclose must match close. Open, high, low and
    // volume may be missing or shorter, and entry then leaves those values empty.
    if (!close || close->size() != timestamps.size()) fail("Yahoo timestamp and close arrays have different lengths.");
    if (adjusted && adjusted->size() != close->size()) fail("Yahoo adjusted history is incomplete.");
    const Json* open = arrayMember(*quote, "open");
    const Json* high = arrayMember(*quote, "high");
    const Json* low = arrayMember(*quote, "low");
    const Json* volume = arrayMember(*quote, "volume");

    std::vector<PriceBar> bars;
    bars.reserve(timestamps.size());
    std::unordered_set<std::int64_t> days;
    days.reserve(timestamps.size());
    std::int64_t skipped = 0;
    for (std::size_t j = 0; j < timestamps.size(); ++j) {
        // The exchange's running day is not complete yet; it is dropped, not counted as skipped.
        if (timestamps[j] >= dayStart) continue;
        // The day is computed, and its range checked, before the price test. An out-of-range
        // timestamp therefore fails the reply even on a row that would be skipped.
        const std::int64_t day = exchangeDay(zone, timestamps[j]);
        const auto rawClose = entry(close, j);
        const auto adjustedClose = entry(adjusted, j);
        if (!rawClose || (isStock && !adjustedClose)) {
            ++skipped;
            continue;
        }
        // Two timestamps that fall on the same exchange day make the reply fail, instead of one
        // silently replacing the other.
        if (!days.insert(day).second) fail("Yahoo returned duplicate daily observations.");
        bars.push_back(PriceBar{Dates::fromDayNumber(day), isStock ? *adjustedClose : *rawClose, entry(open, j),
                                entry(high, j), entry(low, j), rawClose, adjustedClose, entry(volume, j)});
    }
    std::stable_sort(bars.begin(), bars.end(), [](const PriceBar& a, const PriceBar& b) { return a.date < b.date; });
    // The minimum applies after dropping and skipping, so a reply of two rows, one of them
    // today's, fails.
    if (bars.size() < 2) fail("Yahoo returned insufficient completed daily observations.");

    // A missing currency is stored as "Unknown".
    Asset asset(symbol.symbol, symbol.name, symbol.category, stringMember(*meta, "currency").value_or("Unknown"),
                std::move(bars), std::string(kSource), std::string(adjustmentText(symbol.category)), false);
    asset.providerSymbol = provider;
    asset.fetchedAt = now;
    asset.exchangeTimezone = stringMember(*meta, "exchangeTimezoneName");
    asset.skippedObservations = skipped;
    return asset;
}

} // namespace quorla::YahooFinance
