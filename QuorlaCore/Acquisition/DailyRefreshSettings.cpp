/*
 * Turns the daily wall-clock time and zone into concrete instants with the date/tz library and
 * stores the settings as JSON. localDay finds the zone's calendar day of an instant, and resolve
 * maps a local time on that day back to an instant, settling gaps and repeats; slot and nextRun
 * are built from these two. An empty or unknown zone name falls back to offset 0, which validate
 * rejects before any save.
 */
#include "Acquisition/DailyRefreshSettings.hpp"

#include "Acquisition/StrictJson.hpp"
#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"

#include <date/tz.h>

#include <chrono>
#include <cmath>

namespace quorla {

namespace {

using Seconds = std::chrono::seconds;
using SysSeconds = std::chrono::sys_time<Seconds>;
using LocalSeconds = date::local_time<Seconds>;
using LocalDays = date::local_days;

// nullptr stands for the zone of offset 0 (only settings that were never validated name no known zone).
const date::time_zone* zoneNamed(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    // locate_zone throws for an unknown name; that becomes nullptr, so slot and nextRun still
    // produce instants on unvalidated settings.
    try {
        return date::locate_zone(identifier);
    } catch (const std::exception&) {
        return nullptr;
    }
}

Date toDate(SysSeconds instant) {
    return Date::fromUnixSeconds(static_cast<double>(instant.time_since_epoch().count()));
}

LocalDays localDay(const date::time_zone* zone, Date instant) {
    // Fractional seconds are floored first, so an instant just before midnight stays on the
    // earlier day.
    const SysSeconds whole{Seconds{static_cast<std::int64_t>(std::floor(instant.unixSeconds()))}};
    const LocalSeconds local = zone ? zone->to_local(whole) : LocalSeconds{whole.time_since_epoch()};
    return date::floor<date::days>(local);
}

// The instant of a wall-clock time on a local day: a time inside a gap gives the first instant
// after the gap, a repeated time its first occurrence.
SysSeconds resolve(const date::time_zone* zone, LocalDays day, int hour, int minute) {
    const LocalSeconds local = day + std::chrono::hours{hour} + std::chrono::minutes{minute};
    if (!zone) return SysSeconds{local.time_since_epoch()};
    const auto info = zone->get_info(local);
    // For 02:30 on a spring-forward day in America/New_York, where 02:00 to 03:00 does not exist,
    // this returns the instant of 03:00 local time.
    if (info.result == date::local_info::nonexistent) return info.second.begin;
    // For a repeated time, first is the earlier of the two periods, so subtracting its offset
    // gives the first occurrence; for an ordinary time first is the only period.
    return SysSeconds{local.time_since_epoch() - info.first.offset};
}

} // namespace

DailyRefreshSettings::DailyRefreshSettings(bool enabled, std::string timeZoneID)
    : enabled(enabled), timeZoneID(std::move(timeZoneID)) {}

void DailyRefreshSettings::validate() const {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || zoneNamed(timeZoneID) == nullptr)
        throw DataError::invalid("The daily refresh time or time zone is invalid.");
}

Date DailyRefreshSettings::slot(Date at) const {
    const auto* zone = zoneNamed(timeZoneID);
    const auto day = localDay(zone, at);
    const auto candidate = toDate(resolve(zone, day, hour, minute));
    // With 18:00 scheduled, an instant at 19:00 local gives today's 18:00, while one at 17:00
    // falls through to yesterday's.
    if (at >= candidate) return candidate;
    // The scheduled wall-clock time of the day before, resolved by the same rules, so every
    // instant of one day maps to the same slot.
    return toDate(resolve(zone, day - date::days{1}, hour, minute));
}

Date DailyRefreshSettings::nextRun(Date after) const {
    const auto* zone = zoneNamed(timeZoneID);
    const auto day = localDay(zone, after);
    // Starts on the local day of `after` and moves one day at a time until the resolved time lies
    // strictly later, normally that day or the next.
    for (int offset = 0;; ++offset) {
        const auto candidate = toDate(resolve(zone, day + date::days{offset}, hour, minute));
        if (candidate > after) return candidate;
    }
}

std::filesystem::path DailyRefreshSettings::url(const std::filesystem::path& directory) {
    return directory / "daily-refresh-settings.json";
}

DailyRefreshSettings DailyRefreshSettings::load(const std::filesystem::path& directory) {
    auto settings = Json::parse(readWholeFile(url(directory))).get<DailyRefreshSettings>();
    settings.validate();
    return settings;
}

void DailyRefreshSettings::save(const std::filesystem::path& directory) const {
    // Validating before writing keeps invalid settings out of the file that load later reads.
    validate();
    std::filesystem::create_directories(directory);
    writeFileAtomically(url(directory), Json(*this).dump());
}

void to_json(Json& json, const DailyRefreshSettings& settings) {
    json = Json::object();
    json["enabled"] = settings.enabled;
    json["hour"] = settings.hour;
    json["minute"] = settings.minute;
    json["timeZoneID"] = settings.timeZoneID;
    putOptional(json, "startsAt", settings.startsAt);
}

void from_json(const Json& json, DailyRefreshSettings& settings) {
    settings.enabled = StrictJson::boolean(json, "enabled");
    settings.hour = StrictJson::integer(json, "hour");
    settings.minute = StrictJson::integer(json, "minute");
    settings.timeZoneID = StrictJson::text(json, "timeZoneID");
    settings.startsAt = getOptional<Date>(json, "startsAt");
}

} // namespace quorla
