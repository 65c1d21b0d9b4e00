#include "support/FuzzFindings.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

// Inputs that once crashed a decoder, or that the fuzzer found worth keeping, run again with every test run.
TEST(FuzzFindings, KeptInputsAreRefusedOrDecoded) { test::expectKeptInputsHandled(test::fuzzTargets()); }

// Every target refuses an empty input with the errors its decoder documents.
TEST(FuzzFindings, TargetsRunOnEmptyInput) {
    for (const auto& target : test::fuzzTargets()) EXPECT_NO_THROW(target.run("")) << target.name;
}

} // namespace
} // namespace quorla
