/*
 * Replays each fuzz target on the empty input and then on every file in its fixture folder,
 * expecting no exception to escape.
 */
#include "support/FuzzFindings.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorla::test {

void expectKeptInputsHandled(const std::vector<FuzzTarget>& targets) {
    for (const auto& target : targets) {
        EXPECT_NO_THROW(target.run("")) << target.name;
        const auto folder = std::filesystem::path(fixturePath("fuzz")) / target.name;
        // A target without a folder still gets the empty-input run above.
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NO_THROW(target.run(readFile(entry.path()))) << entry.path();
    }
}

} // namespace quorla::test
