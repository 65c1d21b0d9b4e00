#pragma once

#include "Support/Json.hpp"

#include <string>

namespace quorla::StrictJson {

// Members of the refresh files are decoded without conversions: 1.5 is not an integer
// and a number is not a Boolean.
int integer(const Json& object, const char* key);
bool boolean(const Json& object, const char* key);
std::string text(const Json& object, const char* key);

} // namespace quorla::StrictJson
