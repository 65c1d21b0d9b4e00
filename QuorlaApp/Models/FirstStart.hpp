#pragma once

#include "Models/DataLocations.hpp"

#include <filesystem>
#include <optional>

namespace orvanel {

// The first start of a data directory: the one that puts its database in place. The database is built in a
// folder of its own beside it and takes its name only once it is complete, after the older folder's other
// files have taken theirs, so a start ended at any moment leaves all of it or none, and the next start
// begins again from the seed and the older files, which are kept. The building folder is held through an
// flock for the whole step, so that a second first start over the same directory, in this process or
// another, waits for the first and then finds the database.
class FirstStart {
public:
    // Where the database that start-up opens came from.
    enum class Database {
        found,                 // it was there: the user's
        copiedFromOlderFolder, // the older folder's, into which the seed is still to be merged
        builtFromSeed,         // the seed (when there is one) with the older "history.json" imported over it
    };

    // Puts a database in place unless one is there. Waits without limit while another first start of the
    // directory runs: only a live process doing this step holds the lock, and its work has an end.
    static Database ensureDatabase(const DataLocations& locations, const std::optional<std::filesystem::path>& seed);
};

} // namespace orvanel
