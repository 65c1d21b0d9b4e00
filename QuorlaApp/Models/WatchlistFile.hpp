#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace orvanel {

// The ids that "watchlist.json" in the data folder holds; nothing when there is none yet. A file that cannot be
// read throws std::filesystem::filesystem_error with the system's reason; text that is not a list of ids throws.
std::optional<std::set<std::string>> readWatchlistFile(const std::filesystem::path& folder);

// Stars `id` in the file, or takes its star away, and returns the ids the file now holds. Windows on one data
// folder each write the file, so the change is applied to what the file holds, read under an flock that
// every change takes. A file that cannot be decoded is kept beside it as "watchlist.unreadable-<time>.json"
// ("-2", "-3" after the time for more within one second), and the ids the window shows take its place. Failures
// throw, naming the file they concern, and leave the file as it was; so does a file that cannot be read.
std::set<std::string> saveStarChange(const std::filesystem::path& folder, const std::string& id, bool starred,
                                     const std::set<std::string>& shown);

} // namespace orvanel
