#pragma once

#include <QString>

#include <optional>

namespace orvanel {

// Fixed-format numbers for texts. They never follow the desktop's decimal separator, which the C
// library's printf family adopts under Qt on Linux.

// "—", what a missing or unreadable number shows.
QString dashText();
// One number in a printf pattern ("%.1f", "%+.2f%%", …), formatted in the C locale.
QString fixedText(const char* pattern, double value);
// "%+.2f%%" of a fraction; "—" when missing or not finite.
QString signedPercentText(std::optional<double> fraction);
// "%.1f%%" of a fraction; "—" when missing or not finite.
QString percentText(std::optional<double> fraction);
// "%.1f"; "—" when missing or not finite.
QString oneDecimalText(std::optional<double> value);
// A fraction as whole percent, rounded half away from zero (0.245 → 25); none when not finite.
std::optional<long> wholePercent(double fraction);
// The whole percent followed by "%" ("24%"); "—" when not finite.
QString wholePercentText(double fraction);
// The nearest whole number, halves away from zero ("%lld"); "—" when missing or not finite.
QString roundedText(std::optional<double> value);

} // namespace orvanel
