/*
 * Fetches one instrument's daily close history from Alpha Vantage and turns the JSON reply into an
 * Asset. fetch checks the key and category, builds the query address and sends it. decode takes a
 * status-200 body, throws on provider notices with the key masked, and reads a commodity "data"
 * array or the first "Time Series" object into bars. It then sorts the bars by date and requires
 * two. Each rejection is a DataError.
 */
#include "Acquisition/AlphaVantage.hpp"

#include "Acquisition/DecimalNumber.hpp"
#include "Acquisition/UrlEncoding.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Support/CurlHttpClient.hpp"
#include "Support/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace quorla::AlphaVantage {
namespace {

[[noreturn]] void fail(std::string message) { throw DataError::invalid(std::move(message)); }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<char> percentEncodedByte(std::string_view text, std::size_t at) {
    const auto digit = [&](std::size_t i) -> int {
        const char c = asciiLower(text[i]);
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // Needs three characters from at, '%' and two hex digits in either case: "%2f" at 0 gives
    // 0x2F, while "%2" or "%zz" gives nullopt.
    if (at + 2 >= text.size() || text[at] != '%' || digit(at + 1) < 0 || digit(at + 2) < 0) return std::nullopt;
    return static_cast<char>(digit(at + 1) * 16 + digit(at + 2));
}

// Where the key ends when the text spells it from `at`: each of its characters as itself or
// percent-encoded (a space also as "+", as forms write it), letters in either case.
std::optional<std::size_t> spelledKeyEnd(std::string_view text, std::size_t at, std::string_view key) {
    // An empty remainder means every key character matched, so the key ends here.
    if (key.empty()) return at;
    if (at >= text.size()) return std::nullopt;
    const char wanted = asciiLower(key.front());
    // The literal reading is tried first and the encoded one only if the rest fails from there, so
    // with key "ab" the text "A%62x" ends at 4.
    if (asciiLower(text[at]) == wanted || (wanted == ' ' && text[at] == '+'))
        if (const auto end = spelledKeyEnd(text, at + 1, key.substr(1))) return end;
    if (const auto byte = percentEncodedByte(text, at); byte && asciiLower(*byte) == wanted)
        return spelledKeyEnd(text, at + 3, key.substr(1));
    return std::nullopt;
}

// A notice may echo the request, whose address carries the key encoded, or change its case.
std::string withKeyHidden(std::string_view text, std::string_view key) {
    // An empty key would match at every position without advancing, so the text is returned as is.
    if (key.empty()) return std::string(text);
    std::string hidden;
    for (std::size_t at = 0; at < text.size();) {
        // Scanning left to right, each spelling of the key becomes "[key]" and the scan resumes
        // after it; any other byte is copied.
        if (const auto end = spelledKeyEnd(text, at, key)) {
            hidden += "[key]";
            at = *end;
        } else {
            hidden += text[at++];
        }
    }
    return hidden;
}

// An empty object passes; anything that is not an object fails.
bool holdsOnlyTexts(const OrderedJson& object) {
    return object.is_object() &&
           std::all_of(object.begin(), object.end(), [](const OrderedJson& value) { return value.is_string(); });
}

bool isArrayOfTextObjects(const OrderedJson& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), holdsOnlyTexts);
}

std::optional<double> finiteNumber(const std::string& text) {
    const auto number = parseDecimalNumber(text);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::vector<PriceBar> commodityBars(const OrderedJson& data) {
    std::vector<PriceBar> bars;
    for (const auto& observation : data) {
        // decode only sends arrays of string-valued objects here, so get on "date" and "value"
        // always meets a string.
        const auto date = observation.find("date");
        const auto value = observation.find("value");
        const auto day = date != observation.end() ? Dates::parse(date->get<std::string>()) : std::nullopt;
        if (observation.empty() || !day || value == observation.end()) fail("Malformed commodity observation.");
        const auto& text = value->get_ref<const std::string&>();
        // A "." value is a day without a reading and is skipped; any other text must parse as a
        // finite number or the whole reply fails.
        if (text == ".") continue;
        const auto close = finiteNumber(text);
        if (!close) fail("Invalid commodity close.");
        bars.push_back(PriceBar{*day, *close});
    }
    return bars;
}

std::vector<PriceBar> seriesBars(const OrderedJson& root, AssetClass category) {
    // Keys keep the reply's order, so "the first series listed" is well defined.
    const auto items = root.items();
    const auto series = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.key().find("Time Series") != std::string::npos;
    });
    const char* noHistory = "The provider did not return daily history. Check the symbol and your plan's API access.";
    if (series == items.end()) fail(noHistory);
    const OrderedJson& entries = series.value();
    // A missing series, or one that is not an object of string-only objects, gets the same
    // message, since either means no usable history.
    if (!entries.is_object() || !std::all_of(entries.begin(), entries.end(), holdsOnlyTexts)) fail(noHistory);

    std::vector<PriceBar> bars;
    bars.reserve(entries.size());
    for (const auto& [key, fields] : entries.items()) {
        // Stocks read the adjusted close; other classes read "4. close", falling back to "4a.
        // close (USD)". One bad row rejects the reply rather than being skipped.
        auto closeText = fields.find(category == AssetClass::stocks ? "5. adjusted close" : "4. close");
        if (closeText == fields.end() && category != AssetClass::stocks) closeText = fields.find("4a. close (USD)");
        const auto day = Dates::parse(key);
        const auto close = closeText != fields.end() ? finiteNumber(closeText->get<std::string>()) : std::nullopt;
        if (!day || !close) fail("Missing or invalid daily close in provider response.");
        bars.push_back(PriceBar{*day, *close});
    }
    return bars;
}

std::string query(std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    std::string text;
    for (const auto& [name, value] : items) {
        // The first pair opens with "?" and later ones with "&", giving "?apikey=…&function=…"
        // with each name and value percent-encoded.
        text += text.empty() ? "?" : "&";
        text += percentEncodedQueryComponent(name) + "=" + percentEncodedQueryComponent(value);
    }
    return text;
}

} // namespace

Asset fetch(std::string_view symbol, std::string_view name, AssetClass category, std::string_view apiKey) {
    return fetch(symbol, name, category, apiKey, *CurlHttpClient::shared(), kBaseURL);
}

Asset fetch(std::string_view symbol, std::string_view name, AssetClass category, std::string_view apiKey,
            HttpClient& client, std::string_view baseURL) {
    // Checked before any request so a missing key never reaches the network.
    if (apiKey.empty()) fail("Add your Alpha Vantage API key in Data Library.");
    // Uppercased and trimmed, so " ibm " requests IBM, and that form also becomes the asset's
    // symbol.
    const std::string requestSymbol(trimmingWhitespace(uppercased(symbol)));

    HttpRequest request;
    request.idleTimeout = 45;
    request.maximumBytes = kMaximumReplyBytes;
    request.url = std::string(baseURL) + "/query";
    switch (category) {
    case AssetClass::indexes:
        fail("Import index histories as daily CSV. The stock endpoint does not provide a verified index feed.");
    case AssetClass::stocks:
        request.url += query({{"apikey", apiKey},
                              {"function", "TIME_SERIES_DAILY_ADJUSTED"},
                              {"symbol", requestSymbol},
                              {"outputsize", "full"}});
        break;
    case AssetClass::crypto:
        request.url += query(
            {{"apikey", apiKey}, {"function", "DIGITAL_CURRENCY_DAILY"}, {"symbol", requestSymbol}, {"market", "USD"}});
        break;
    case AssetClass::commodities:
        // For commodities the symbol itself is the function name, so only these three are
        // accepted.
        if (requestSymbol != "WTI" && requestSymbol != "BRENT" && requestSymbol != "NATURAL_GAS")
            fail("Daily commodity feeds support WTI, BRENT and NATURAL_GAS. Import daily CSV histories for other "
                 "commodities.");
        request.url += query({{"apikey", apiKey}, {"function", requestSymbol}, {"interval", "daily"}});
        break;
    }

    const HttpResponse response = client.send(request);
    // Any non-200 status gets a fixed message, so no error text carries the address and its key.
    if (response.status != 200) fail("The data provider returned an HTTP error. Try again later.");
    return decode(response.body, requestSymbol, name, category, apiKey);
}

Asset decode(std::string_view body, std::string_view symbol, std::string_view name, AssetClass category,
             std::string_view apiKey) {
    const OrderedJson root = OrderedJson::parse(body);
    if (!root.is_object()) fail("Unexpected provider response.");
    // The first of these notices present as a string becomes the error; a reply with a notice
    // never reaches the bar readers.
    for (const char* notice : {"Error Message", "Note", "Information"}) {
        const auto it = root.find(notice);
        if (it != root.end() && it->is_string()) fail(withKeyHidden(it->get<std::string>(), apiKey));
    }

    const auto data = root.find("data");
    // Only commodities with a "data" array of string-valued objects take the commodity path;
    // anything else, commodities included, is read as a time series.
    std::vector<PriceBar> bars = category == AssetClass::commodities && data != root.end() && isArrayOfTextObjects(*data)
                                     ? commodityBars(*data)
                                     : seriesBars(root, category);
    // Stable, so bars sharing a date keep the reply's order; the two-bar minimum is checked after
    // commodity "." days are dropped.
    std::stable_sort(bars.begin(), bars.end(), [](const PriceBar& a, const PriceBar& b) { return a.date < b.date; });
    if (bars.size() < 2) fail("The provider returned insufficient daily history.");

    // An empty name falls back to the symbol, and the source label tells the public sample key
    // apart from the user's own.
    return Asset(std::string(symbol), std::string(name.empty() ? symbol : name), category, "USD", std::move(bars),
                 apiKey == kPublicSampleKey ? "Alpha Vantage · public sample" : "Alpha Vantage",
                 category == AssetClass::stocks ? "Split & dividend adjusted" : "Unadjusted close", false);
}

} // namespace quorla::AlphaVantage
