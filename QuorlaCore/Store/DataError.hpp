#pragma once

#include <stdexcept>
#include <string>

namespace quorla {

// The core's error: a message meant for the user, shown unchanged.
class DataError : public std::runtime_error {
public:
    static DataError invalid(std::string message) { return DataError(std::move(message)); }
    const char* message() const noexcept { return what(); }

private:
    explicit DataError(std::string message) : std::runtime_error(std::move(message)) {}
};

} // namespace quorla
