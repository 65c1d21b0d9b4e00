/*
 * Keeps the retry bookkeeping for scheduled imports, together with its JSON form. shouldRun
 * decides from the settings and the recorded slots whether the current slot is due. begin and
 * finish bracket one attempt: begin counts attempts per slot, and finish marks the slot completed
 * only when no symbol failed. Both set retryAfter, so a failed attempt, or one that never reached
 * finish, is not retried within kRetryDelay seconds.
 */
#include "Acquisition/DailyRefreshState.hpp"

#include "Acquisition/StrictJson.hpp"
#include "Acquisition/SyncSummary.hpp"
#include "Support/AtomicFile.hpp"

#include <system_error>

namespace quorla {

bool DailyRefreshState::shouldRun(const DailyRefreshSettings& settings, Date now) const {
    if (!settings.enabled) return false;
    const Date slot = settings.slot(now);
    if (settings.startsAt && slot < *settings.startsAt) return false;
    // A slot is done once it, or a later one, has completed.
    if (lastCompletedSlot && *lastCompletedSlot >= slot) return false;
    // A slot never tried before runs at once, without waiting for retryAfter or checking attempts.
    if (!attemptedSlot || *attemptedSlot != slot) return true;
    // begin raises attempts to 1, 2 and 3 for the same slot; after the third, attempts is 3 and no
    // further try is made for that slot.
    if (attempts > 2) return false;
    if (retryAfter && now < *retryAfter) return false;
    return true;
}

void DailyRefreshState::begin(Date slot, Date now, int newTotal) {
    attempts = (attemptedSlot && *attemptedSlot == slot) ? attempts + 1 : 1;
    attemptedSlot = slot;
    attemptedAt = now;
    finishedAt.reset();
    retryAfter = now.addingSeconds(kRetryDelay);
    completed = 0;
    total = newTotal;
    errors.clear();
    message = "Starting the daily import";
}

void DailyRefreshState::finish(const SyncSummary& summary, Date now) {
    finishedAt = now;
    errors = summary.errors;
    const auto failed = static_cast<int>(summary.errors.size());
    // Failed symbols are counted in completed alongside downloaded and cached ones.
    completed = summary.downloaded + summary.cached + failed;
    if (failed > 0) {
        retryAfter = now.addingSeconds(kRetryDelay);
    } else {
        lastCompletedSlot = attemptedSlot;
        retryAfter.reset();
    }
    message = std::to_string(summary.downloaded) + " downloaded · " + std::to_string(summary.cached) + " current · " +
              std::to_string(failed) + " failed";
}

std::filesystem::path DailyRefreshState::url(const std::filesystem::path& directory) {
    return directory / "daily-refresh-state.json";
}

DailyRefreshState DailyRefreshState::load(const std::filesystem::path& directory) {
    const auto file = url(directory);
    std::error_code error;
    // Only a confirmed missing file yields the default state; when the existence check itself
    // fails, control falls through to the read below.
    if (!std::filesystem::exists(file, error) && !error) return {};
    return Json::parse(readWholeFile(file)).get<DailyRefreshState>();
}

void DailyRefreshState::save(const std::filesystem::path& directory) const {
    writeFileAtomically(url(directory), Json(*this).dump());
}

void to_json(Json& json, const DailyRefreshState& state) {
    json = Json::object();
    putOptional(json, "lastCompletedSlot", state.lastCompletedSlot);
    putOptional(json, "attemptedSlot", state.attemptedSlot);
    putOptional(json, "attemptedAt", state.attemptedAt);
    putOptional(json, "finishedAt", state.finishedAt);
    putOptional(json, "retryAfter", state.retryAfter);
    json["attempts"] = state.attempts;
    json["completed"] = state.completed;
    json["total"] = state.total;
    json["message"] = state.message;
    json["errors"] = state.errors;
}

void from_json(const Json& json, DailyRefreshState& state) {
    state.lastCompletedSlot = getOptional<Date>(json, "lastCompletedSlot");
    state.attemptedSlot = getOptional<Date>(json, "attemptedSlot");
    state.attemptedAt = getOptional<Date>(json, "attemptedAt");
    state.finishedAt = getOptional<Date>(json, "finishedAt");
    state.retryAfter = getOptional<Date>(json, "retryAfter");
    state.attempts = StrictJson::integer(json, "attempts");
    state.completed = StrictJson::integer(json, "completed");
    state.total = StrictJson::integer(json, "total");
    state.message = StrictJson::text(json, "message");
    const auto& errors = json.at("errors");
    // The errors list is checked entry by entry, so a non-array or a non-string entry throws a
    // type_error instead of being converted.
    if (!errors.is_array()) throw nlohmann::json::type_error::create(302, "\"errors\" must be an array", &errors);
    state.errors.clear();
    for (const auto& entry : errors) {
        if (!entry.is_string()) throw nlohmann::json::type_error::create(302, "\"errors\" must hold strings", &entry);
        state.errors.push_back(entry.get<std::string>());
    }
}

} // namespace quorla
