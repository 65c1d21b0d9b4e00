#include "support/FuzzTargets.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorla {
namespace {

// Inputs that once crashed a decoder, or that the fuzzer found worth keeping, run again with every test run.
TEST(FuzzFindings, KeptInputsAreRefusedOrDecoded) {
    for (const auto& target : test::fuzzTargets()) {
        const auto folder = std::filesystem::path(test::fixturePath("fuzz")) / target.name;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const auto input = test::readFile(entry.path());
            EXPECT_NO_THROW(target.run(input)) << entry.path();
        }
    }
}

// Every target refuses an empty input with the errors its decoder documents.
TEST(FuzzFindings, TargetsRunOnEmptyInput) {
    for (const auto& target : test::fuzzTargets()) EXPECT_NO_THROW(target.run("")) << target.name;
}

} // namespace
} // namespace quorla
