/*
 * Decodes the backend's onchain JSON replies into OnchainToken and OnchainReport values, checking
 * every member's JSON type with no conversions. Each public decoder goes through decodeReply: it
 * first scans the raw bytes for nesting depth, then parses, then requires a top-level object and
 * hands it to a decoding lambda. The small helpers take an object and a key, treat a missing or
 * null optional member as absent, and throw a Json type_error that names the key; decodeReply
 * turns every Json exception into a DataError. The OnchainToken methods below answer questions
 * about an already decoded token.
 */
#include "Acquisition/OnchainRecords.hpp"

#include "Acquisition/StrictJson.hpp"
#include "Store/DataError.hpp"
#include "Store/JsonInteger.hpp"
#include "Support/InternetDateTime.hpp"
#include "Support/Json.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace quorla {
namespace {

using StrictJson::boolean;
using StrictJson::text;

// Throws a Json type_error (id 302) whose message names the key and the expected type, so
// decodeReply's catch turns it into a DataError like any other parse failure.
[[noreturn]] void mismatch(const Json& value, const char* key, const char* expected) {
    throw Json::type_error::create(302, std::string("\"") + key + "\" must be " + expected, &value);
}

// A present, non-null member, else none.
const Json* present(const Json& object, const char* key) {
    // A missing key and an explicit null are treated the same way: {"price": null} and {} both
    // give nullptr.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Uses at(), so a missing key throws a Json out_of_range, which is also a Json exception; a
// present key of the wrong kind fails through mismatch.
const Json& container(const Json& object, const char* key, bool array) {
    const Json& value = object.at(key);
    if (array ? !value.is_array() : !value.is_object()) mismatch(value, key, array ? "an array" : "an object");
    return value;
}

// Integers and floating-point values both pass and are widened to double; a Boolean or a string
// fails.
double numberValue(const Json& value, const char* key) {
    if (!value.is_number()) mismatch(value, key, "a number");
    return value.get<double>();
}

double number(const Json& object, const char* key) { return numberValue(object.at(key), key); }

// Absent or null gives nullopt, but a present non-number still throws rather than being ignored.
std::optional<double> optionalNumber(const Json& object, const char* key) {
    const Json* value = present(object, key);
    return value ? std::optional(numberValue(*value, key)) : std::nullopt;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    return present(object, key) ? std::optional(text(object, key)) : std::nullopt;
}

std::optional<bool> optionalBoolean(const Json& object, const char* key) {
    return present(object, key) ? std::optional(boolean(object, key)) : std::nullopt;
}

// A present value must meet requiredInteger's rules; absence or null gives nullopt.
std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    return present(object, key) ? std::optional(requiredInteger(object, key)) : std::nullopt;
}

const Json& checkedObject(const Json& value, const char* what) {
    if (!value.is_object()) mismatch(value, what, "an object");
    return value;
}

// The key must hold an array, even when it is empty; a single element that fails to decode fails
// the whole list and so the whole reply.
template <class T, class Decode>
std::vector<T> list(const Json& object, const char* key, Decode decode) {
    std::vector<T> result;
    const Json& values = container(object, key, true);
    result.reserve(values.size());
    for (const Json& value : values) result.push_back(decode(value));
    return result;
}

// Every element must be a string; a number inside the array fails the reply.
std::vector<std::string> texts(const Json& object, const char* key) {
    return list<std::string>(object, key, [key](const Json& value) {
        if (!value.is_string()) mismatch(value, key, "an array of strings");
        return value.get<std::string>();
    });
}

// time and price are required numbers, while label may be missing or null.
OnchainToken::Pattern::Point point(const Json& json) {
    checkedObject(json, "point");
    return {number(json, "time"), number(json, "price"), optionalText(json, "label")};
}

// Every scalar member is required, and anchors and boundaries must be arrays; each boundary must
// be an object holding a label and an array of points.
OnchainToken::Pattern pattern(const Json& json) {
    checkedObject(json, "pattern");
    OnchainToken::Pattern result;
    result.kind = text(json, "kind");
    result.direction = text(json, "direction");
    result.status = text(json, "status");
    result.quality = requiredInteger(json, "quality");
    result.anchors = list<OnchainToken::Pattern::Point>(json, "anchors", point);
    result.boundaries = list<OnchainToken::Pattern::Boundary>(json, "boundaries", [](const Json& boundary) {
        checkedObject(boundary, "boundary");
        return OnchainToken::Pattern::Boundary{text(boundary, "label"),
                                               list<OnchainToken::Pattern::Point>(boundary, "points", point)};
    });
    return result;
}

// Maps each JSON key to the Metrics member it fills, so that every metric is read the same way as
// an optional number.
OnchainToken::Metrics metrics(const Json& json) {
    OnchainToken::Metrics m;
    // Keep the count 20 equal to the number of entries: more entries fail to compile, and fewer
    // leave trailing pairs with null key pointers.
    const std::array<std::pair<const char*, std::optional<double>*>, 20> fields{{
        {"volumeRatio", &m.volumeRatio},       {"flowProxy", &m.flowProxy},
        {"compression", &m.compression},       {"change", &m.change},
        {"drawdown", &m.drawdown},             {"ema12", &m.ema12},
        {"ema26", &m.ema26},                   {"rSquared", &m.rSquared},
        {"trendReturn", &m.trendReturn},       {"trendDays", &m.trendDays},
        {"maxDrawdown", &m.maxDrawdown},       {"netBuyRatio", &m.netBuyRatio},
        {"positiveFlowShare", &m.positiveFlowShare}, {"holderGrowth", &m.holderGrowth},
        {"buyerGrowth", &m.buyerGrowth},       {"liquidityGrowth", &m.liquidityGrowth},
        {"peerPercentile", &m.peerPercentile}, {"peerCount", &m.peerCount},
        {"relativeToNative", &m.relativeToNative}, {"flowSamples", &m.flowSamples},
    }};
    // A metric that is absent or null becomes nullopt; a metric that is present but not a number
    // fails the reply.
    for (const auto& [key, field] : fields) *field = optionalNumber(json, key);
    return m;
}

// signals, metrics and levels are required; metrics must be an object, and each level needs a
// label and a numeric value.
OnchainToken::Analysis analysis(const Json& json) {
    checkedObject(json, "analysis");
    OnchainToken::Analysis result;
    result.timeframe = text(json, "timeframe");
    result.status = text(json, "status");
    result.signalNames = texts(json, "signals");
    result.metrics = metrics(container(json, "metrics", false));
    result.levels = list<OnchainToken::Level>(json, "levels", [](const Json& level) {
        checkedObject(level, "level");
        return OnchainToken::Level{text(level, "label"), number(level, "value")};
    });
    result.stage = optionalText(json, "stage");
    result.provisional = optionalBoolean(json, "provisional");
    // patterns stays nullopt when the key is absent or null, which keeps that case apart from an
    // empty array, where patterns becomes an empty vector.
    if (present(json, "patterns")) result.patterns = list<OnchainToken::Pattern>(json, "patterns", pattern);
    return result;
}

// The caller has already checked that json is an object, through container(..., false).
OnchainToken::Risk risk(const Json& json) {
    OnchainToken::Risk result;
    result.eligible = boolean(json, "eligible");
    result.blocked = texts(json, "blocked");
    result.warnings = texts(json, "warnings");
    result.ageHours = optionalNumber(json, "ageHours");
    result.holders = optionalNumber(json, "holders");
    result.top10 = optionalNumber(json, "top10");
    result.liquidityChange = optionalNumber(json, "liquidityChange");
    result.holderAsOf = optionalText(json, "holderAsOf");
    result.previousObservedAt = optionalText(json, "previousObservedAt");
    result.mintAuthority = text(json, "mintAuthority");
    result.freezeAuthority = text(json, "freezeAuthority");
    result.honeypot = text(json, "honeypot");
    return result;
}

// Strings, counts and the stale flag are required; prices and market-cap details are optional.
OnchainToken token(const Json& json) {
    checkedObject(json, "row");
    OnchainToken t;
    t.id = text(json, "id");
    t.network = text(json, "network");
    t.address = text(json, "address");
    t.poolAddress = text(json, "poolAddress");
    t.name = text(json, "name");
    t.symbol = text(json, "symbol");
    t.dex = text(json, "dex");
    t.createdAt = text(json, "createdAt");
    t.observedAt = text(json, "observedAt");
    t.valuationBasis = text(json, "valuationBasis");
    t.price = optionalNumber(json, "price");
    t.liquidity = optionalNumber(json, "liquidity");
    t.volume24h = optionalNumber(json, "volume24h");
    t.valuation = optionalNumber(json, "valuation");
    t.change24h = optionalNumber(json, "change24h");
    t.marketCap = optionalNumber(json, "marketCap");
    t.marketCapSource = optionalText(json, "marketCapSource");
    t.universeVersion = optionalText(json, "universeVersion");
    t.analyzedAt = optionalText(json, "analyzedAt");
    t.buys = requiredInteger(json, "buys");
    t.sells = requiredInteger(json, "sells");
    t.stale = boolean(json, "stale");
    // Each candle must be an array of numbers of any length; its values are kept as sent, so [t,
    // o, h, l, c, v] is not checked for six entries.
    t.candles = list<std::vector<double>>(json, "candles", [](const Json& candle) {
        if (!candle.is_array()) mismatch(candle, "candles", "an array of number arrays");
        std::vector<double> values;
        values.reserve(candle.size());
        for (const Json& value : candle) values.push_back(numberValue(value, "candles"));
        return values;
    });
    t.analyses = list<OnchainToken::Analysis>(json, "analyses", analysis);
    t.risk = risk(container(json, "risk", false));
    return t;
}

// coverage is optional, but when present it must be an object, and each of its four counts is an
// optional integer.
OnchainReport::Network network(const Json& json) {
    checkedObject(json, "network");
    OnchainReport::Network result;
    result.network = text(json, "network");
    result.updatedAt = optionalText(json, "updatedAt");
    result.error = optionalText(json, "error");
    if (const Json* coverage = present(json, "coverage")) {
        checkedObject(*coverage, "coverage");
        result.coverage = OnchainReport::Coverage{
            optionalInteger(*coverage, "catalogued"), optionalInteger(*coverage, "eligible"),
            optionalInteger(*coverage, "under5m"), optionalInteger(*coverage, "awaitingHistory")};
    }
    return result;
}

// Refuses nesting deeper than the limit before the parser builds anything.
void checkDepth(std::string_view bytes) {
    // The depth counter rises on every [ or { and falls on every ] or } found outside a string
    // literal.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // A backslash escapes the next character, so \" inside a string does not end it;
            // brackets inside strings, as in "a[b", are never counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 32, the 33rd unclosed opening bracket throws; for example [[{}]]
            // reaches a depth of only 3.
            if (++depth > kOnchainMaximumDepth)
                throw DataError::invalid("The onchain reply is nested more than " +
                                         std::to_string(kOnchainMaximumDepth) + " levels deep.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

template <class Decode>
auto decodeReply(std::string_view bytes, Decode decode) {
    // Runs before the try block, so its DataError passes out unchanged instead of being rewrapped
    // as a read failure.
    checkDepth(bytes);
    try {
        const Json reply = Json::parse(bytes);
        // A top-level array or scalar fails with a "reply" type error.
        return decode(checkedObject(reply, "reply"));
    } catch (const Json::exception& error) {
        // Every Json parse, lookup and type error ends up as a DataError that carries the
        // library's message.
        throw DataError::invalid(std::string("The onchain reply could not be read: ") + error.what());
    }
}

bool isKnownNetwork(std::string_view network) {
    // These three network ids are the only ones accepted by both inMicrocapUniverse and poolURL.
    return network == "solana" || network == "base" || network == "robinhood";
}

bool isPoolAddress(std::string_view address) {
    // Accepts from 32 to 44 ASCII letters and digits only, so a 31-character address, or one with
    // '/', '?' or '-', is refused; this also limits what can reach the URL path.
    return address.size() >= 32 && address.size() <= 44 && std::all_of(address.begin(), address.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

} // namespace

const OnchainToken::Analysis* OnchainToken::analysis(std::string_view timeframe) const {
    // A linear search that returns the first analysis whose timeframe matches; later duplicates
    // are never returned.
    const auto found = std::find_if(analyses.begin(), analyses.end(),
                                     [timeframe](const Analysis& entry) { return entry.timeframe == timeframe; });
    return found == analyses.end() ? nullptr : &*found;
}

bool OnchainToken::isStale(Date now) const {
    // The backend's stale flag wins outright.
    if (stale) return true;
    const auto observed = onchainDate(observedAt);
    // 21600 seconds is six hours: a snapshot observed 7 hours before now (25200 seconds) is stale,
    // one observed exactly 6 hours before is not, and an unparsable observedAt counts as stale.
    return !observed || now.secondsSince(*observed) > 21600;
}

bool OnchainToken::inMicrocapUniverse() const {
    // Every condition must hold, and the market-cap bounds are inclusive: 250000 and 50000000
    // qualify while 249999 does not; a NaN or infinite cap is rejected before any comparison.
    return isKnownNetwork(network) && universeVersion == "onchain-v2" &&
           (marketCapSource == "CoinGecko global" || marketCapSource == "CoinGecko verified onchain") && marketCap &&
           std::isfinite(*marketCap) && *marketCap >= 250'000 && *marketCap <= 50'000'000;
}

std::optional<std::string> OnchainToken::poolURL() const {
    // Both the network id and the address shape are checked before any text is put into the URL.
    if (!isKnownNetwork(network) || !isPoolAddress(poolAddress)) return std::nullopt;
    // The URL is the explorer base, then the network, then "/pools/", then the address.
    return std::string(kPoolExplorerBase) + network + "/pools/" + poolAddress;
}

std::optional<Date> onchainDate(const std::optional<std::string>& text) {
    // A missing text gives none; an unparsable one also gives none, through parseInternetDateTime.
    return text ? parseInternetDateTime(*text) : std::nullopt;
}

OnchainReport decodeOnchainReport(std::string_view bytes) {
    return decodeReply(bytes, [](const Json& json) {
        OnchainReport report;
        report.servedAt = text(json, "servedAt");
        report.networks = list<OnchainReport::Network>(json, "networks", network);
        // Every row is decoded, and so validated, before de-duplication, so a malformed duplicate
        // still fails the reply.
        auto rows = list<OnchainToken>(json, "rows", token);
        std::unordered_set<std::string> seen;
        for (auto& row : rows)
            if (seen.insert(row.id).second) report.rows.push_back(std::move(row));
        return report;
    });
}

OnchainToken decodeOnchainDetail(std::string_view bytes) {
    // The reply must be an object with a "row" member, which is then decoded by the same rules as
    // a report row.
    return decodeReply(bytes, [](const Json& json) { return token(json.at("row")); });
}

} // namespace quorla
