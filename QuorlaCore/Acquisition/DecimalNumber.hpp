#pragma once

#include <optional>
#include <string_view>

namespace quorla {

// Reads text that is, as a whole, a C-locale decimal number: optional sign, digits with "." as the
// decimal point, optional exponent. No blanks, words ("inf", "nan") or hexadecimal forms.
// Values beyond the double range come back infinite; callers that need a finite value check it.
std::optional<double> parseDecimalNumber(std::string_view text);

} // namespace quorla
