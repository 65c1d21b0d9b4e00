#pragma once

#include "support/FuzzTargets.hpp"

namespace orvanel::test {

// The application's decoders of backend and feed replies; they need QtCore at most.
const std::vector<quorla::test::FuzzTarget>& appFuzzTargets();

} // namespace orvanel::test
