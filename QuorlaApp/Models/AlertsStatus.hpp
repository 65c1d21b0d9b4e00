#pragma once

#include "Models/AlertPreferences.hpp"

#include <optional>

namespace orvanel {

// The backend's answer to "status". Keys it does not know are ignored.
struct AlertsStatus {
    bool connected = false;
    bool paused = false;
    std::optional<AlertPreferences> preferences; // absent or null: none
    bool enabled = false;                         // kept; nothing depends on it

    friend bool operator==(const AlertsStatus&, const AlertsStatus&) = default;
};

// "connected", "paused" and "enabled" must be Booleans.
void from_json(const nlohmann::json& json, AlertsStatus& status);

} // namespace orvanel
