#pragma once

#include "Models/DataLocations.hpp"

#include <chrono>
#include <filesystem>
#include <optional>

namespace orvanel {

// The first start of a data directory: the one that puts its database in place. The database is built in a
// folder of its own beside it and takes its name only once it is complete, after the older folder's other
// files have taken theirs, so a start ended at any moment leaves all of it or none, and the next start
// begins again from the seed and the older files, which are kept. The building folder is held through an
// flock for the whole step, so that a second first start over the same directory, in this process or
// another, waits for the first and then finds the database. Where the file system refuses that lock, each first
// start builds in a folder of its own, and every name in the directory is given without replacing what has it:
// first starts at once then each end with the database one of them named, beside the older files.
class FirstStart {
public:
    // Where the database that start-up opens came from.
    enum class Database {
        found,                 // it was there: the user's
        copiedFromOlderFolder, // the older folder's, into which the seed is still to be merged
        builtFromSeed,         // the seed (when there is one) with the older "history.json" imported over it
    };

    // Puts a database in place unless one is there. Waits up to `wait` while another first start of the
    // directory runs (one over a large older history takes a while), then throws and leaves the folder as it is.
    // A file it cannot make, copy or place throws with the file and the system's reason, and names no database.
    static Database ensureDatabase(const DataLocations& locations, const std::optional<std::filesystem::path>& seed,
                                   std::chrono::steady_clock::duration wait = std::chrono::minutes(2));
};

} // namespace orvanel
