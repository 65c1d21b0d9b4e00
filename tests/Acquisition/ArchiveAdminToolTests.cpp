/*
 * Runs the built archive administration tool as a child process through the shell and checks that
 * it refuses a missing key, a publishable rather than secret key, and a plain-HTTP project URL.
 * Each refusal must give exit status 1, a fixed message on standard error and nothing on standard
 * output. runTool builds one env command line and sends both output streams to files in the
 * temporary directory, which it then reads back. The last check passes a wrong subcommand with a
 * secret key set and confirms the usage text does not contain that key.
 */
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

using namespace quorla;

namespace {

// Outcome of one tool run: the exit status, or -1 when the process did not exit normally, plus the
// captured streams.
struct Run {
    int status;
    std::string out, err;
};

Run runTool(const test::TempDir& temp, const std::string& environment, const std::string& arguments) {
    const auto tool = test::buildDirectory() / "bin" / "archive-admin";
    const auto out = temp / "out.txt", err = temp / "err.txt";
    // Only the tool and output paths are wrapped in single quotes here. The environment and
    // argument strings are pasted in as they are, so callers quote paths themselves, as the
    // database argument below does.
    const std::string command = "env " + environment + " '" + tool.string() + "' " + arguments + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out), test::readFile(err)};
}

} // namespace

TEST(ArchiveAdminTool, RefusesWrongKeysAndAddressesWithoutRevealingTheKey) {
    test::TempDir temp;
    const std::string database = "--database '" + (temp / "history.sqlite").string() + "'";
    const std::string publishable = "sb_publishable_DoNotPrintThisValue0123456789ab";
    const std::string secret = "sb_secret_DoNotPrintThisValueEither012345";

    struct Case {
        std::string environment, arguments, message;
    };
    const std::vector<Case> cases = {
        {"-u SUPABASE_SECRET_KEY", "pull " + database,
         "The administration CLI requires a Supabase secret/service-role key in SUPABASE_SECRET_KEY. "
         "Do not embed it in the desktop app.\n"},
        {"SUPABASE_SECRET_KEY=" + publishable, "push " + database,
         "The administration CLI requires a Supabase secret/service-role key in SUPABASE_SECRET_KEY. "
         "Do not embed it in the desktop app.\n"},
        {"SUPABASE_SECRET_KEY=" + secret, "pull " + database + " --project-url http://example.supabase.co",
         "Use your HTTPS Supabase project URL (https://your-project-ref.supabase.co).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto run = runTool(temp, c.environment, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    const auto usage = runTool(temp, "SUPABASE_SECRET_KEY=" + secret, "publish");
    EXPECT_EQ(usage.status, 1);
    EXPECT_TRUE(usage.err.starts_with("Usage: archive-admin")) << usage.err;
    EXPECT_EQ(usage.err.find(secret), std::string::npos);
}
