#pragma once

#include "Store/AssetClass.hpp"

#include <QString>

#include <array>
#include <exception>
#include <string>

namespace orvanel {

// The fields of the Alpha Vantage sheet.
struct FeedForm {
    std::string key;
    std::string symbol = "IBM";
    std::string name;
    quorla::AssetClass category = quorla::AssetClass::stocks;
    bool remember = false;

    // "Connect & load" needs a key and a symbol beyond spaces and tabs.
    bool complete() const;
    // The key a load sends and saves: trimmed of all white space and line breaks.
    std::string trimmedKey() const;
    // The provider's public sample: IBM with the published key, never remembered.
    static FeedForm publicSample();
};

// The classes the provider serves daily; indexes come as CSV.
inline constexpr std::array kFeedCategories{quorla::AssetClass::stocks, quorla::AssetClass::crypto,
                                            quorla::AssetClass::commodities};

// What the provider offers for a class.
QString feedClassNote(quorla::AssetClass category);

// The message line for a failed load: a reply that is not JSON at all reads as an unexpected response.
std::string feedFailureText(std::exception_ptr failure);

} // namespace orvanel
