/*
 * Formats optional numbers into short display texts through printf patterns, and falls back to an
 * em dash when a value is absent, infinite or NaN. The helpers are independent and share only
 * `readable` and `dashText`.
 */
#include "Widgets/NumberText.hpp"

#include <cmath>

namespace orvanel {
namespace {

bool readable(std::optional<double> value) { return value && std::isfinite(*value); }

} // namespace

QString dashText() { return QString::fromUtf8("\u2014"); }

QString fixedText(const char* pattern, double value) { return QString::asprintf(pattern, value); }

QString signedPercentText(std::optional<double> fraction) {
    // -0.0123 becomes -1.23 and then "-1.23%"; the + flag gives positives a "+" sign, and "%%"
    // prints one percent sign.
    return readable(fraction) ? fixedText("%+.2f%%", *fraction * 100) : dashText();
}

QString percentText(std::optional<double> fraction) {
    return readable(fraction) ? fixedText("%.1f%%", *fraction * 100) : dashText();
}

QString oneDecimalText(std::optional<double> value) {
    return readable(value) ? fixedText("%.1f", *value) : dashText();
}

std::optional<long> wholePercent(double fraction) {
    const double percent = fraction * 100;
    // Rejects magnitudes above 1e15 percent before `lround`, keeping the result within a long. For
    // example, 0.126 gives 12.6, which rounds to 13.
    if (!std::isfinite(percent) || std::abs(percent) > 1e15) return std::nullopt;
    return std::lround(percent);
}

QString wholePercentText(double fraction) {
    const auto percent = wholePercent(fraction);
    return percent ? QString::number(*percent) + QLatin1Char('%') : dashText();
}

QString roundedText(std::optional<double> value) {
    // Out of the range of a long long, llround is undefined.
    if (!readable(value) || std::fabs(*value) > 9.0e18) return dashText();
    return QString::number(std::llround(*value));
}

} // namespace orvanel
