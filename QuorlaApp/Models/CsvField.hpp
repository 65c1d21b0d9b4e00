#pragma once

#include <string>

namespace orvanel {

// A CSV field in double quotes, inner quotes doubled; nothing else is escaped.
std::string quotedField(const std::string& text);

} // namespace orvanel
