#pragma once

#include "support/LoopbackServer.hpp"

#include <memory>

namespace quorla {
class ZervClient;
}

namespace quorla::test {

// A backend client of the HTTPS server, trusting its test certificate, with a publishable test credential.
std::shared_ptr<ZervClient> loopbackZervClient(const LoopbackServer& server);

} // namespace quorla::test
