#pragma once

#include <stdexcept>
#include <string>

namespace quorla {

// A failure of the backend function client. It carries no text for the user: callers word their
// own messages from the kind, the backend's error code and the HTTP status.
class ZervNetworkError : public std::runtime_error {
public:
    enum class Kind { rejected, invalidResponse };

    // The function answered with a status other than 200, or no credential was available.
    static ZervNetworkError rejected(std::string code, int status);
    // The reply or the object failed one of the client's own checks.
    static ZervNetworkError invalidResponse();

    Kind kind() const noexcept { return kind_; }
    const std::string& code() const noexcept { return code_; }
    int status() const noexcept { return status_; }

private:
    ZervNetworkError(Kind kind, std::string code, int status);

    Kind kind_;
    std::string code_;
    int status_;
};

} // namespace quorla
