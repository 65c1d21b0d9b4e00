/*
 * Decides whether a saved history misses a closed session, and how long to wait before the next
 * archive check. needsUpdate compares the UTC day of the last bar with a required day: the session
 * calendar's day for non-crypto assets, and today or yesterday for crypto. refreshDelay works in
 * New York local seconds to find the next 07:00, then converts that back to an instant.
 */
#include "Store/DataFreshness.hpp"

#include "Store/Dates.hpp"
#include "Store/MarketSessionCalendar.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>

namespace quorla::DataFreshness {

bool needsUpdate(const Asset& asset, Date now) {
    if (asset.isDemo || asset.bars.empty()) return false;
    const auto lastDay = Dates::startOfDay(asset.bars.back().date);
    if (asset.category != AssetClass::crypto) return lastDay < MarketSessionCalendar::requiredDay(asset, now);
    // CoinGecko publishes the current UTC day as it goes; other crypto sources close it a day later.
    const bool currentDay = asset.source.find("CoinGecko") != std::string::npos;
    // The current-day source requires today's UTC midnight; the others require yesterday's.
    const auto required = Dates::startOfDay(now).addingSeconds(currentDay ? 0 : -Dates::kSecondsPerDay);
    return lastDay < required;
}

double refreshDelay(Date now) {
    // The zone is looked up once and kept for every later call.
    static const auto* const zone = date::locate_zone("America/New_York");
    constexpr double kHour = 3600;
    const double unix = now.unixSeconds();
    const date::sys_seconds instant{std::chrono::seconds{static_cast<std::int64_t>(std::floor(unix))}};
    // Local seconds are the UTC seconds plus the zone's offset at that instant, so the floor below
    // finds local midnight.
    const double local = unix + static_cast<double>(zone->get_info(instant).offset.count());
    const double localMidnight = std::floor(local / Dates::kSecondsPerDay) * Dates::kSecondsPerDay;
    const int hour = static_cast<int>((local - localMidnight) / kHour);

    double nextSeven = localMidnight + 7 * kHour;
    // At or after 07:00 local, the target moves to tomorrow's 07:00.
    if (nextSeven <= local) nextSeven += Dates::kSecondsPerDay;
    const date::local_seconds localTarget{std::chrono::seconds{static_cast<std::int64_t>(nextSeven)}};
    // choose::earliest resolves an ambiguous local time to its earlier instant.
    const auto target = zone->to_sys(localTarget, date::choose::earliest);
    const double untilSeven = static_cast<double>(target.time_since_epoch().count()) - unix;

    // At 05:30 local there are 5400 s until seven, and the cap of 60 gives 60. At exactly 07:00
    // the target is a day away, but the hour is 7, so the wait is again 60. The floor of 1 keeps
    // the wait above zero.
    const double cap = hour >= 3 && hour <= 7 ? 60 : 1800;
    return std::max(1.0, std::min(untilSeven, cap));
}

} // namespace quorla::DataFreshness
