#pragma once

#include <string>

namespace quorla {

// Shortest text that reads back to the same double, laid out the way the product shows numbers
// in ids, exports and messages: "40.0", "0.5", "0.0001", "1e-05", "nan", "inf", "-inf".
std::string formatDouble(double value);

// printf-style formatting in the C locale, whatever locale the process has adopted: the desktop's
// decimal comma never reaches a text or a file.
std::string formatFixed(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace quorla
