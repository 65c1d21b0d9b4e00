/*
 * Works out where data lives from the environment. The older Quorla folder stays under the user
 * data directory even when ORVANEL_LUMET_DATA_DIR moves storage elsewhere.
 */
#include "Models/DataLocations.hpp"

#include <cstdlib>

namespace orvanel {

std::filesystem::path userDataDirectory() {
    // Only an XDG_DATA_HOME that starts with a slash is used.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
}

DataLocations DataLocations::fromEnvironment() {
    DataLocations locations;
    const auto base = userDataDirectory();
    if (const char* chosen = std::getenv("ORVANEL_LUMET_DATA_DIR"))
        locations.storage = chosen;
    else
        locations.storage = base / "OrvanelLumet";
    locations.legacy = base / "Quorla";
    return locations;
}

} // namespace orvanel
