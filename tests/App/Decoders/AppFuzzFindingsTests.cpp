#include "App/Decoders/AppFuzzTargets.hpp"
#include "support/FuzzFindings.hpp"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// Inputs that once crashed one of the application's decoders, or that seed the fuzzer, run again here.
TEST(AppFuzzFindings, KeptInputsAreRefusedOrDecoded) { quorla::test::expectKeptInputsHandled(test::appFuzzTargets()); }

} // namespace
} // namespace orvanel
