#pragma once

#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quorla {

// When the scheduled daily import runs: one slot per day at hour:minute, wall clock of timeZoneID.
struct DailyRefreshSettings {
    bool enabled = true;
    int hour = 0;
    int minute = 0;
    std::string timeZoneID = "America/New_York";
    // Slots that begin before this instant are never run.
    std::optional<Date> startsAt;

    DailyRefreshSettings() = default;
    DailyRefreshSettings(bool enabled, std::string timeZoneID);

    // Throws DataError when the time or the zone is invalid.
    void validate() const;

    // The most recent scheduled instant at or before `instant`.
    Date slot(Date at) const;
    // The first scheduled instant strictly after `after`.
    Date nextRun(Date after) const;

    static std::filesystem::path url(const std::filesystem::path& directory);
    // Reads, decodes and validates; a missing file is an error.
    static DailyRefreshSettings load(const std::filesystem::path& directory);
    // Validates, creates the directory when needed and replaces the file atomically.
    void save(const std::filesystem::path& directory) const;

    friend bool operator==(const DailyRefreshSettings&, const DailyRefreshSettings&) = default;
};

void to_json(Json& json, const DailyRefreshSettings& settings);
void from_json(const Json& json, DailyRefreshSettings& settings);

} // namespace quorla
