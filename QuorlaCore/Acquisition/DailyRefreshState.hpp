#pragma once

#include "Acquisition/DailyRefreshSettings.hpp"
#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

struct SyncSummary;

// The record of the scheduled import's runs: which slot was tried, how often, and how it ended.
struct DailyRefreshState {
    std::optional<Date> lastCompletedSlot;
    std::optional<Date> attemptedSlot;
    std::optional<Date> attemptedAt;
    std::optional<Date> finishedAt;
    std::optional<Date> retryAfter;
    int attempts = 0;
    int completed = 0;
    int total = 0;
    std::string message = "No daily refresh has run yet";
    std::vector<std::string> errors;

    static constexpr double kRetryDelay = 3600;

    bool shouldRun(const DailyRefreshSettings& settings, Date now) const;
    void begin(Date slot, Date now, int total);
    void finish(const SyncSummary& summary, Date now);

    static std::filesystem::path url(const std::filesystem::path& directory);
    // The default state when the file does not exist; a malformed file throws.
    static DailyRefreshState load(const std::filesystem::path& directory);
    // Replaces the file atomically; the directory must exist.
    void save(const std::filesystem::path& directory) const;

    friend bool operator==(const DailyRefreshState&, const DailyRefreshState&) = default;
};

void to_json(Json& json, const DailyRefreshState& state);
void from_json(const Json& json, DailyRefreshState& state);

} // namespace quorla
