/*
 * Rules and texts for the Alpha Vantage sheet: when its form is complete, the key to send, the
 * public-sample preset, the note for each class and the message for a failed load.
 */
#include "Library/FeedForm.hpp"

#include "Models/Background.hpp"

#include "Acquisition/AlphaVantage.hpp"
#include "Support/Json.hpp"
#include "Support/UnicodeText.hpp"

#include <string_view>

namespace orvanel {
namespace {

// Empty text counts as blank as well; only spaces and tabs are skipped here, while trimmedKey
// strips every kind of white space.
bool blankOfSpacesAndTabs(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

} // namespace

bool FeedForm::complete() const { return !blankOfSpacesAndTabs(key) && !blankOfSpacesAndTabs(symbol); }

std::string FeedForm::trimmedKey() const { return std::string(quorla::trimmingWhitespace(key)); }

FeedForm FeedForm::publicSample() {
    FeedForm form;
    form.key = std::string(quorla::AlphaVantage::kPublicSampleKey);
    form.symbol = "IBM";
    form.name = "IBM";
    return form;
}

QString feedClassNote(quorla::AssetClass category) {
    switch (category) {
    case quorla::AssetClass::crypto:
        return "Crypto: use symbols such as BTC or ETH. Prices are requested in USD; history length varies.";
    case quorla::AssetClass::commodities:
        return "Daily commodities: WTI, BRENT, NATURAL_GAS. Spot prices in USD per provider unit. Import other "
               "commodities and continuous futures as CSV.";
    // Stocks and indexes both leave the switch and get the stock note below.
    case quorla::AssetClass::stocks:
    case quorla::AssetClass::indexes: break;
    }
    return "Stocks: USD-listed symbols (IBM, AAPL). Full adjusted daily history requires the provider's premium "
           "endpoint. Import other currencies as CSV.";
}

// Rethrowing lets the handlers tell a JSON error, which maps to a fixed line, from any other
// failure, which describe turns into text.
std::string feedFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const nlohmann::json::exception&) {
        return "Unexpected provider response.";
    } catch (...) {
    }
    return describe(failure);
}

} // namespace orvanel
