/*
 * Works out, for an asset and a moment, the latest trading day that asset's daily history must
 * already hold. market maps the asset to a market code, and ruleFor gives that market's time zone
 * and optional cutoff minute. requiredDay converts the moment to local time and steps back one day
 * unless the session has closed. It then keeps stepping back past weekends and past the closure
 * days that closures parses once from the text table.
 */
#include "Store/MarketSessionCalendar.hpp"

#include "Store/Dates.hpp"

#include <date/tz.h>

#include <array>
#include <cmath>
#include <optional>
#include <sstream>

namespace quorla::MarketSessionCalendar {
namespace {

// Asian markets count the current local day once their session has closed; the others never do.
struct SessionRule {
    std::string_view market;
    std::string_view timeZone;
    // Minute of the local day from which the current day counts, for example 990 is 16:30; with no
    // value the current day never counts.
    std::optional<int> cutoffMinute;
};

constexpr std::array kRules{
    SessionRule{"HK", "Asia/Hong_Kong", 990},
    SessionRule{"SSE", "Asia/Shanghai", 920},
    SessionRule{"NSE", "Asia/Kolkata", 950},
};
// Used for every code missing from kRules, including "FUTURES", "UK", "DE", "EU" and "CA", so all
// of these use New York time and never count the current day.
constexpr SessionRule kNewYorkRule{"", "America/New_York", std::nullopt};

// Each market's closures on one line, days separated by single spaces. Covers 2026 (the US to 2028).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kClosureTexts{{
    {"CA", "2026-01-01 2026-02-16 2026-04-03 2026-05-18 2026-07-01 2026-08-03 2026-09-07 2026-10-12 2026-12-25 "
           "2026-12-28"},
    {"DE", "2026-01-01 2026-04-03 2026-04-06 2026-05-01 2026-12-24 2026-12-25 2026-12-31"},
    {"EU", "2026-01-01 2026-04-03 2026-04-06 2026-12-25"},
    {"HK", "2026-01-01 2026-02-17 2026-02-18 2026-02-19 2026-04-03 2026-04-06 2026-04-07 2026-05-01 2026-05-25 "
           "2026-06-19 2026-07-01 2026-10-01 2026-10-19 2026-12-25"},
    {"NSE", "2026-01-15 2026-01-26 2026-03-03 2026-03-26 2026-03-31 2026-04-03 2026-04-14 2026-05-01 2026-05-28 "
            "2026-06-26 2026-09-14 2026-10-02 2026-10-20 2026-11-10 2026-11-24 2026-12-25"},
    {"SSE", "2026-01-01 2026-01-02 2026-02-16 2026-02-17 2026-02-18 2026-02-19 2026-02-20 2026-02-23 2026-04-06 "
            "2026-05-01 2026-05-04 2026-05-05 2026-06-19 2026-09-25 2026-10-01 2026-10-02 2026-10-05 2026-10-06 "
            "2026-10-07"},
    {"UK", "2026-01-01 2026-04-03 2026-04-06 2026-05-04 2026-05-25 2026-08-31 2026-12-25 2026-12-28"},
    {"US", "2026-01-01 2026-01-19 2026-02-16 2026-04-03 2026-05-25 2026-06-19 2026-07-03 2026-09-07 2026-11-26 "
           "2026-12-25 2027-01-01 2027-01-18 2027-02-15 2027-03-26 2027-05-31 2027-06-18 2027-07-05 2027-09-06 "
           "2027-11-25 2027-12-24 2028-01-17 2028-02-21 2028-04-14 2028-05-29 2028-06-19 2028-07-04 2028-09-04 "
           "2028-11-23 2028-12-25"},
}};

// Index symbols with their market codes; market sends an index symbol missing from this list to
// "FUTURES".
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kIndexMarkets{{
    {"SPX", "US"},
    {"DJI", "US"},
    {"IXIC", "US"},
    {"NDX", "US"},
    {"RUT", "US"},
    {"VIX", "US"},
    {"HSI", "HK"},
    {"SSE", "SSE"},
    {"NIFTY", "NSE"},
    {"FTSE", "UK"},
    {"DAX", "DE"},
    {"STOXX", "EU"},
    {"TSX", "CA"},
}};

const SessionRule& ruleFor(std::string_view market) {
    for (const auto& rule : kRules)
        if (rule.market == market) return rule;
    return kNewYorkRule;
}

// The day number counts days from 1970-01-01, so day 0 (a Thursday) is not a weekend and day 2 (a
// Saturday) is.
bool isWeekend(std::int64_t day) {
    const date::weekday weekday{date::sys_days{date::days{day}}};
    return weekday == date::Saturday || weekday == date::Sunday;
}

} // namespace

std::string_view market(const Asset& asset) {
    switch (asset.category) {
    case AssetClass::stocks: return "US";
    case AssetClass::indexes:
        for (const auto& [symbol, code] : kIndexMarkets)
            if (asset.symbol == symbol) return code;
        return "FUTURES";
    case AssetClass::crypto:
    case AssetClass::commodities: return "FUTURES";
    }
    // Reached only for a category value outside the listed enumerators, since every case returns.
    return "FUTURES";
}

const std::map<std::string, std::set<std::string>, std::less<>>& closures() {
    // A function-local static, so the table is built once on first use. A market with no line
    // here, such as "FUTURES", gets no entry.
    static const auto table = [] {
        std::map<std::string, std::set<std::string>, std::less<>> result;
        for (const auto& [code, text] : kClosureTexts) {
            std::istringstream days{std::string(text)};
            auto& set = result[std::string(code)];
            // Splitting on single spaces means two spaces in a row would insert an empty day text.
            for (std::string day; std::getline(days, day, ' ');) set.insert(day);
        }
        return result;
    }();
    return table;
}

Date requiredDay(const Asset& asset, Date now) {
    const auto code = market(asset);
    const auto& rule = ruleFor(code);
    // floor sends fractional and negative times to the earlier whole second before the zone
    // conversion.
    const date::sys_seconds instant{std::chrono::seconds{static_cast<std::int64_t>(std::floor(now.unixSeconds()))}};
    const auto local = date::locate_zone(std::string(rule.timeZone))->to_local(instant);
    const auto localDay = date::floor<date::days>(local);
    // Minutes since local midnight, from 0 to 1439.
    const auto minuteOfDay = std::chrono::duration_cast<std::chrono::minutes>(local - localDay).count();

    std::int64_t day = localDay.time_since_epoch().count();
    // HK at 17:00 local is minute 1020, which is at least 990, so today stays; at 10:00 (minute
    // 600) it steps back to yesterday. A rule without a cutoff always steps back.
    if (!rule.cutoffMinute || minuteOfDay < *rule.cutoffMinute) --day;
    const auto holidays = closures().find(code);
    // With no closure entry for the code, only weekends are skipped.
    const auto isClosed = [&](std::int64_t candidate) {
        return holidays != closures().end() &&
               holidays->second.contains(Dates::string(Dates::fromDayNumber(candidate)));
    };
    while (isWeekend(day) || isClosed(day)) --day;
    return Dates::fromDayNumber(day);
}

} // namespace quorla::MarketSessionCalendar
