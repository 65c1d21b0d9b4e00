#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <vector>

namespace orvanel {

// What the backend sends to Telegram: the user's alert preferences.
struct AlertPreferences {
    static constexpr std::array<const char*, 4> supportedCategories{"Stocks", "Crypto", "Indexes", "Commodities"};
    static constexpr std::array<const char*, 3> directions{"Both", "Bullish", "Bearish"};

    int minQuality = 65;
    int dailyLimit = 20;
    bool earlyAlerts = true;
    std::string direction = "Both";
    // Order counts: the same set in another order is another value.
    std::vector<std::string> categories{"Stocks", "Crypto"};

    // Every rule holds: quality 50…100, limit 1…20, a known direction, categories known, distinct, not empty.
    bool isValid() const;

    friend bool operator==(const AlertPreferences&, const AlertPreferences&) = default;
};

// Decoding requires every key but "earlyAlerts" (absent or null reads true) and does not test validity.
void from_json(const nlohmann::json& json, AlertPreferences& preferences);
void to_json(nlohmann::json& json, const AlertPreferences& preferences);

} // namespace orvanel
