/*
 * Decodes the backend's status reply into a fresh value and requires three Booleans. A missing or
 * null "preferences" counts as none. The result is assigned whole, so a throw leaves the target
 * unchanged.
 */
#include "Models/AlertsStatus.hpp"

#include "Acquisition/StrictJson.hpp"

namespace orvanel {

void from_json(const quorla::Json& json, AlertsStatus& status) {
    namespace Strict = quorla::StrictJson;
    AlertsStatus decoded;
    decoded.connected = Strict::boolean(json, "connected");
    decoded.paused = Strict::boolean(json, "paused");
    decoded.enabled = Strict::boolean(json, "enabled");
    const auto preferences = json.find("preferences");
    // Nested preferences are decoded but not validated here; load checks them.
    if (preferences != json.end() && !preferences->is_null()) decoded.preferences = preferences->get<AlertPreferences>();
    status = std::move(decoded);
}

} // namespace orvanel
