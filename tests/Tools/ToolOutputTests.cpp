// The files the build's tools write, as every file the program saves: whole or not at all.
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/wait.h>

namespace quorla {
namespace {

// A tool run over an earlier output while the system fails one kind of call in its output folder: it ends with
// status 1 naming the file and the reason, the earlier file keeps its bytes, and nothing is left beside it.
TEST(ToolOutputs, ASaveThatTheSystemFailsKeepsTheEarlierFileAndSaysWhy) {
    test::TempDir dir;
    const auto seed = dir / "seed.sqlite";
    {
        std::vector<PriceBar> bars;
        for (int day = 0; day < 60; ++day) bars.push_back({Dates::fromDayNumber(18262 + day), 10.0 + day % 7});
        HistoryStore(seed).replace(Asset("TOOL", "Tool test", AssetClass::stocks, "USD", std::move(bars), "Test CSV",
                                         "close", false),
                                   false);
    }
    const auto bin = test::buildDirectory() / "bin";
    const struct {
        const char* name;
        std::filesystem::path program;
        std::string arguments; // before the output
        std::string output;    // in the output folder
    } tools[] = {
        {"history-fingerprints", bin / "history-fingerprints", "--seed '" + seed.string() + "' --output",
         "fingerprints.json"},
        {"chart-pattern-evidence", bin / "chart-pattern-evidence",
         "--database '" + seed.string() + "' --end 2020-03-01 --output", "evidence.json"},
        // Its output is a folder of icons, of which the smallest comes first.
        {"orvanel-app-icons", bin / "orvanel-app-icons",
         "'" + (test::sourceDirectory() / "QuorlaApp/resources/Logo.png").string() + "'", "16x16/apps/icon.png"},
    };
    const struct {
        const char* call;
        const char* error;
        const char* reason;
    } faults[] = {
        {"write", "ENOSPC", "No space left on device"},
        {"fsync", "EIO", "Input/output error"},
        {"rename", "EIO", "Input/output error"},
    };
    for (const auto& tool : tools) {
        // Built with the application only.
        if (!std::filesystem::exists(tool.program)) continue;
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(tool.name) + ", " + fault.call);
            const auto folder = dir / tool.name / fault.call;
            const auto output = folder / tool.output;
            test::writeFile(output, "an earlier run's");
            std::string environment = "QT_QPA_PLATFORM=offscreen ";
            for (const auto& entry : test::faultInjectionEnvironment(std::string(fault.call) + ":" + folder.string() +
                                                                     "/*=" + fault.error))
                environment += "'" + entry + "' ";
            const auto target = tool.name == std::string("orvanel-app-icons") ? folder.string() + "' icon"
                                                                               : output.string() + "'";
            const auto log = dir / "log";
            const auto command = "env " + environment + "'" + tool.program.string() + "' " + tool.arguments + " '" +
                                 target + " >'" + log.string() + "' 2>&1";
            const int status = std::system(command.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command;
            EXPECT_NE(test::readFile(log).find(std::string(fault.reason) + " [" + output.string() + "]"),
                      std::string::npos)
                << test::readFile(log);
            EXPECT_EQ(test::readFile(output), "an earlier run's");
            std::set<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(output.parent_path()))
                left.insert(entry.path().filename());
            EXPECT_EQ(left, std::set<std::string>{output.filename()});
        }
    }
}

} // namespace
} // namespace quorla
