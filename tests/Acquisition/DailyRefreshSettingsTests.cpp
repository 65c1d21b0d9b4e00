/*
 * Checks DailyRefreshSettings, a daily hour and minute in a named time zone. validate refuses
 * out-of-range times and unknown zones with a DataError. slot maps any instant to the latest
 * scheduled instant at or before it, and nextRun maps it to the first one strictly after it, both
 * following the zone's daylight-saving rules. The settings also save to and load from a JSON file,
 * and load validates what it decodes.
 */
#include "Acquisition/DailyRefreshSettings.hpp"
#include "Store/DataError.hpp"
#include "support/TestSupport.hpp"

#include <date/date.h>
#include <gtest/gtest.h>

using namespace quorla;

namespace {

// Builds an instant from a UTC calendar date and time. sys_days counts whole days since the Unix
// epoch, so utc(1970, 1, 2, 1) is 86,400 + 3,600 = 90,000 seconds; seconds may be fractional to
// probe sub-second boundaries.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, double second = 0) {
    const auto days = date::sys_days{date::year{year} / date::month{month} / date::day{day}};
    return Date::fromUnixSeconds(static_cast<double>(days.time_since_epoch().count()) * 86400 + hour * 3600 +
                                 minute * 60 + second);
}

// Only hour, minute and zone are set; enabled and startsAt keep the values of a
// default-constructed object.
DailyRefreshSettings at(int hour, int minute, std::string zone = "America/New_York") {
    DailyRefreshSettings settings;
    settings.hour = hour;
    settings.minute = minute;
    settings.timeZoneID = std::move(zone);
    return settings;
}

} // namespace

TEST(DailyRefreshSettings, ValidatesTimeAndZone) {
    struct Case {
        int hour;
        int minute;
        const char* zone;
        bool valid;
    };
    // 23:59 and 00:00 are the inclusive ends of the valid range, while 24, 60 and -1 sit just
    // outside it; an unknown or empty zone name is also refused.
    const Case cases[] = {
        {23, 59, "America/New_York", true}, {0, 0, "Europe/Berlin", true}, {24, 0, "America/New_York", false},
        {0, 60, "America/New_York", false}, {-1, 0, "America/New_York", false}, {0, -1, "America/New_York", false},
        {0, 0, "Mars/Olympus_Mons", false}, {0, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " " + c.zone);
        if (c.valid) {
            EXPECT_NO_THROW(at(c.hour, c.minute, c.zone).validate());
        } else {
            // Only DataError is caught, so an accepted value fails through ADD_FAILURE and any
            // other exception type escapes and fails the test.
            try {
                at(c.hour, c.minute, c.zone).validate();
                ADD_FAILURE() << "accepted";
            } catch (const DataError& error) {
                EXPECT_STREQ(error.what(), "The daily refresh time or time zone is invalid.");
            }
        }
    }
}

TEST(DailyRefreshSettings, SlotIsTheMostRecentScheduledInstant) {
    const DailyRefreshSettings defaults;
    // Midnight in New York is 05:00 UTC in winter and 04:00 UTC in summer.
    EXPECT_EQ(defaults.slot(utc(2024, 1, 15, 5)), utc(2024, 1, 15, 5));
    EXPECT_EQ(defaults.slot(utc(2024, 1, 15, 4, 59, 59)), utc(2024, 1, 14, 5));
    EXPECT_EQ(defaults.slot(utc(2024, 1, 15, 4, 59, 59.5)), utc(2024, 1, 14, 5));
    EXPECT_EQ(defaults.slot(utc(2024, 7, 4, 23)), utc(2024, 7, 4, 4));
    // Across the spring-forward night the previous slot is still in winter time.
    EXPECT_EQ(defaults.slot(utc(2024, 3, 10, 12)), utc(2024, 3, 10, 5));
    // 03:59 UTC on 11 March is 23:59 EDT on 10 March; one minute later is midnight EDT, which
    // starts the new slot.
    EXPECT_EQ(defaults.slot(utc(2024, 3, 11, 3, 59)), utc(2024, 3, 10, 5));
    EXPECT_EQ(defaults.slot(utc(2024, 3, 11, 4)), utc(2024, 3, 11, 4));
}

TEST(DailyRefreshSettings, TimesInsideAGapOrARepeatedHour) {
    // 2024-03-10: New York jumps from 02:00 EST to 03:00 EDT (07:00 UTC); 02:30 does not exist.
    const auto gap = at(2, 30);
    // The nonexistent 02:30 resolves to the instant of the jump, 07:00 UTC, which reads as 03:00
    // EDT.
    EXPECT_EQ(gap.slot(utc(2024, 3, 10, 12)), utc(2024, 3, 10, 7));
    // The next day, before its 02:30, the slot is still that 03:00 instant.
    EXPECT_EQ(gap.slot(utc(2024, 3, 11, 5)), utc(2024, 3, 10, 7));
    EXPECT_EQ(gap.nextRun(utc(2024, 3, 10, 6)), utc(2024, 3, 10, 7));
    // nextRun at exactly 07:00 skips that slot and lands on 02:30 EDT on 11 March, which is 06:30
    // UTC.
    EXPECT_EQ(gap.nextRun(utc(2024, 3, 10, 7)), utc(2024, 3, 11, 6, 30));

    // 2024-11-03: 01:30 happens twice, first at 05:30 UTC (EDT), then at 06:30 UTC (EST).
    const auto repeated = at(1, 30);
    // At 06:45 UTC (01:45 EST, the second pass) the slot is the first 01:30 at 05:30 UTC, so the
    // second 01:30 at 06:30 UTC is not a slot and yields no extra run.
    EXPECT_EQ(repeated.slot(utc(2024, 11, 3, 6, 45)), utc(2024, 11, 3, 5, 30));
    EXPECT_EQ(repeated.nextRun(utc(2024, 11, 3, 5)), utc(2024, 11, 3, 5, 30));
    EXPECT_EQ(repeated.nextRun(utc(2024, 11, 3, 5, 30)), utc(2024, 11, 4, 6, 30));
}

TEST(DailyRefreshSettings, NextRunIsStrictlyLater) {
    // Berlin is UTC+1 in January, so 18:15 local is 17:15 UTC.
    const auto settings = at(18, 15, "Europe/Berlin");
    EXPECT_EQ(settings.nextRun(utc(2024, 1, 15, 17, 15)), utc(2024, 1, 16, 17, 15));
    EXPECT_EQ(settings.nextRun(utc(2024, 1, 15, 17, 14, 59.9)), utc(2024, 1, 15, 17, 15));
    EXPECT_EQ(settings.nextRun(utc(2024, 1, 15, 23)), utc(2024, 1, 16, 17, 15));
}

TEST(DailyRefreshSettings, UnknownZoneFallsBackToOffsetZero) {
    const auto settings = at(6, 0, "Nowhere/Special");
    // slot and nextRun accept the unknown zone without throwing and treat it as UTC, so at 05:00
    // UTC the slot is the previous day's 06:00.
    EXPECT_EQ(settings.slot(utc(2024, 1, 15, 5)), utc(2024, 1, 14, 6));
    EXPECT_EQ(settings.nextRun(utc(2024, 1, 15, 5)), utc(2024, 1, 15, 6));
}

TEST(DailyRefreshSettings, FileRoundTripAndDecodingRules) {
    test::TempDir temp;
    const auto directory = temp / "nested" / "data";
    auto settings = at(7, 45, "Asia/Tokyo");
    settings.enabled = false;
    settings.startsAt = Date{745'000'123.456789};
    settings.save(directory);
    EXPECT_EQ(DailyRefreshSettings::load(directory), settings);
    const auto stored = Json::parse(test::readFile(DailyRefreshSettings::url(directory)));
    EXPECT_EQ(stored["startsAt"].get<double>(), 745'000'123.456789);
    // The file holds exactly five fields, with startsAt stored as a plain JSON number at full
    // double precision.
    EXPECT_EQ(stored.size(), 5u);

    // startsAt may be absent, and the four remaining fields decode to the same value as the
    // (enabled, zone) constructor.
    EXPECT_EQ(Json::parse(R"({"enabled":true,"hour":0,"minute":0,"timeZoneID":"UTC"})").get<DailyRefreshSettings>(),
              DailyRefreshSettings(true, "UTC"));
    // A missing hour, a boolean given as 1, a fractional hour and a text startsAt each raise a
    // JSON library exception from get.
    for (const char* malformed : {R"({"enabled":true,"minute":0,"timeZoneID":"UTC"})",
                                  R"({"enabled":1,"hour":0,"minute":0,"timeZoneID":"UTC"})",
                                  R"({"enabled":true,"hour":1.5,"minute":0,"timeZoneID":"UTC"})",
                                  R"({"enabled":true,"hour":0,"minute":0,"timeZoneID":"UTC","startsAt":"x"})"}) {
        SCOPED_TRACE(malformed);
        EXPECT_THROW(Json::parse(malformed).get<DailyRefreshSettings>(), nlohmann::json::exception);
    }
}

TEST(DailyRefreshSettings, LoadAndSaveFailures) {
    test::TempDir temp;
    // A missing file is reported as a filesystem error rather than answered with defaults.
    EXPECT_THROW(DailyRefreshSettings::load(temp.path()), std::filesystem::filesystem_error);

    test::writeFile(DailyRefreshSettings::url(temp.path()),
                    R"({"enabled":true,"hour":25,"minute":0,"timeZoneID":"UTC"})");
    // The file decodes, but load then validates it and refuses hour 25.
    EXPECT_THROW(DailyRefreshSettings::load(temp.path()), DataError);

    // An invalid value writes nothing, not even the folder.
    EXPECT_THROW(at(0, 60).save(temp / "never"), DataError);
    EXPECT_FALSE(std::filesystem::exists(temp / "never"));
}
