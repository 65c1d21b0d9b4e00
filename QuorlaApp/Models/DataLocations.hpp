#pragma once

#include <filesystem>
#include <optional>

namespace orvanel {

// Where the application keeps its files.
struct DataLocations {
    std::filesystem::path storage; // database, watchlist, refresh settings
    std::filesystem::path legacy;  // the older "Quorla" folder files are copied from once

    std::filesystem::path database() const { return storage / "history.sqlite"; }

    // ORVANEL_LUMET_DATA_DIR when set, else "OrvanelLumet" under the XDG data directory.
    static DataLocations fromEnvironment();
};

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataDirectory();

} // namespace orvanel
