/*
 * Parses timestamps laid out as YYYY-MM-DDTHH:MM:SS, with an optional fraction, then Z or ±HH:MM,
 * into a Date. Any other layout or any out-of-range field gives nothing.
 */
#include "Support/InternetDateTime.hpp"

#include <date/date.h>

#include <algorithm>

namespace quorla {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at `at`; nothing unless all are digits.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    // A text too short for the field fails here, before any character is read.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<Date> parseInternetDateTime(std::string_view text) {
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    // The digit reads come first, and the last of them covers characters 17 and 18. When they all
    // succeed the text has at least 19 characters, so the separators checked here are in range.
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const date::year_month_day ymd{date::year{*year}, date::month{static_cast<unsigned>(*month)},
                                   date::day{static_cast<unsigned>(*day)}};
    // ok() refuses impossible days such as the 30th of February; a second of 60 is refused as
    // well.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    std::size_t at = 19;
    double fraction = 0;
    // A fraction may have any number of digits but needs at least one, so a bare "." fails.
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        double scale = 0.1;
        for (; at < text.size() && isDigit(text[at]); ++at, scale /= 10) fraction += (text[at] - '0') * scale;
        if (at == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    const std::string_view zone = text.substr(std::min(at, text.size()));
    // The zone has to be the whole rest of the text: exactly "Z" (a lowercase z fails) or six
    // characters of the form ±HH:MM.
    if (zone == "Z") {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto offsetHours = digits(zone, 1, 2), offsetMinutes = digits(zone, 4, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offsetSeconds = (zone[0] == '-' ? -1 : 1) * (*offsetHours * 3600 + *offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Days since 1970 from the proleptic Gregorian calendar.
    const auto dayNumber = date::sys_days{ymd}.time_since_epoch().count();
    // The offset is subtracted to reach UTC: 12:00:00+02:00 counts as 43200 − 7200 seconds into
    // its day, that is 10:00 UTC.
    const double unix = static_cast<double>(dayNumber) * 86400.0 + *hour * 3600.0 + *minute * 60.0 +
                        *second + fraction - offsetSeconds;
    return Date::fromUnixSeconds(unix);
}

} // namespace quorla
