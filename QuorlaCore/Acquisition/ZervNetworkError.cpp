/*
 * Builds the what() text from the kind. A rejection reads "Backend rejected the request: <code>
 * (HTTP <status>)", while invalidResponse has a fixed message, an empty code and status 0.
 */
#include "Acquisition/ZervNetworkError.hpp"

namespace quorla {

ZervNetworkError::ZervNetworkError(Kind kind, std::string code, int status)
    : std::runtime_error(kind == Kind::rejected ? "Backend rejected the request: " + code + " (HTTP " +
                                                      std::to_string(status) + ")"
                                                : std::string("Backend reply failed its checks")),
      kind_(kind), code_(std::move(code)), status_(status) {}

ZervNetworkError ZervNetworkError::rejected(std::string code, int status) {
    return ZervNetworkError(Kind::rejected, std::move(code), status);
}

ZervNetworkError ZervNetworkError::invalidResponse() { return ZervNetworkError(Kind::invalidResponse, {}, 0); }

} // namespace quorla
