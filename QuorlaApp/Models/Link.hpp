#pragma once

#include "Support/Json.hpp"

#include <string>

namespace orvanel {

// The backend's answer to "link": a one-time Telegram start link and its lifetime in seconds.
struct Link {
    std::string url;
    int expiresIn = 0;
};

void from_json(const quorla::Json& json, Link& link);

} // namespace orvanel
