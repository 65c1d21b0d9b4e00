/*
 * Turns doubles into text in two ways. formatDouble lays out the shortest round-trip digits that
 * std::to_chars gives. formatFixed runs vsnprintf with the C locale switched in for the calling
 * thread only.
 */
#include "Support/DoubleFormat.hpp"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace quorla {

std::string formatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The sign of zero is kept, so -0.0 and 0.0 stay distinct in the output.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    char buffer[64];
    // Shortest round-trip digits in scientific form, for example 12.5 gives "1.25e+01".
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, scientific.ptr);

    // Split "-d.ddde±XX" into sign, digits and decimal exponent.
    const auto ePos = text.find('e');
    // atoi reads the exponent with its sign, so "+01" gives 1 and "-05" gives -5.
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (text[i] != '.') digits += text[i];

    // Very small and very large magnitudes keep the exponential form.
    if (exponent < -4 || std::fabs(value) > 0x1.0p54) return text;

    std::string result = negative ? "-" : "";
    // Example: 0.0001 gives digits "1" and position -3, so "0.0001". 40 gives digits "4" and
    // position 2, so "40.0". 12.5 gives digits "125" and position 2, so "12.5".
    const int pointPosition = exponent + 1; // digits before the decimal point
    if (pointPosition <= 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-pointPosition), '0');
        result += digits;
    } else if (pointPosition >= static_cast<int>(digits.size())) {
        result += digits;
        result.append(static_cast<std::size_t>(pointPosition) - digits.size(), '0');
        result += ".0";
    } else {
        result += digits.substr(0, static_cast<std::size_t>(pointPosition));
        result += '.';
        result += digits.substr(static_cast<std::size_t>(pointPosition));
    }
    return result;
}

std::string formatFixed(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // The thread's own locale, so other threads formatting at the same time are not affected.
    const locale_t previous = uselocale(cLocale);
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up `arguments`, so a fresh copy is kept for a second pass when 128
    // bytes turn out too few.
    va_list again;
    va_copy(again, arguments);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    // vsnprintf returns the full length without its terminator, so length + 1 bytes fit it all. A
    // negative result, from a formatting error, leaves the text empty.
    if (length >= static_cast<int>(sizeof small)) {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text.assign(large.data(), static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.assign(small, static_cast<std::size_t>(length));
    }
    va_end(again);
    uselocale(previous);
    return text;
}

} // namespace quorla
