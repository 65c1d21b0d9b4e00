#pragma once

#include <stdexcept>

namespace orvanel {

// A failure of the alerts model that is not the backend's; the model words its message.
class AlertsError : public std::runtime_error {
public:
    enum class Kind {
        browserUnavailable, // the desktop did not open the link
        keyringUnavailable, // this computer's alerts identity could not be read or kept
    };

    explicit AlertsError(Kind kind) : std::runtime_error("alerts error"), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace orvanel
