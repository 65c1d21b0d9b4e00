#pragma once

#include "ChartPatterns/ChartPatternScanner.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/Json.hpp"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvanel::test {

// A folder under the literal /tmp/, which the isolated-data rule asks for whatever TMPDIR says.
class IsolatedFolder {
public:
    IsolatedFolder() {
        char name[] = "/tmp/orvanel-cli-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~IsolatedFolder() { std::filesystem::remove_all(path_); }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

// The seed database the build makes.
inline std::filesystem::path seedDatabase() {
    return std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
}

// A content card's input: the first formation the scanner finds in the seed, with its asset and its
// timeframe's bars.
inline quorla::Json seedFormation() {
    const auto assets = quorla::HistoryStore(seedDatabase(), true).allAssets();
    const auto scans = quorla::ChartPatternScanner::scan(assets, quorla::Date::now());
    for (const auto& scan : scans)
        if (!scan.patterns.empty())
            return {{"asset", *scan.asset}, {"pattern", scan.patterns.front()}, {"bars", scan.bars}};
    ADD_FAILURE() << "the seed holds no formation";
    return {};
}

struct Run {
    int status = -1;
    std::string out, err;
};

// A descriptor beyond the standard three, as a shell's `3>file` opens it (`3<>file` when read-write); without a
// file, `3>&-` closes it.
struct Descriptor {
    int number;
    std::optional<std::filesystem::path> file = std::nullopt;
    bool readWrite = false;
};

// How the process starts beyond its arguments.
struct Launch {
    // Without it, as under cron or CI, where no session gives the process a private runtime folder.
    bool runtimeFolder = true;
    // TMPDIR, when given.
    std::optional<std::filesystem::path> temporaryFolder;
    // A cap on the process's address space, for inputs that would otherwise take all memory.
    std::optional<rlim_t> addressSpace;
    // A cap on the size of the files it writes, which then fail as on a full disk.
    std::optional<rlim_t> fileSize = std::nullopt;
    std::optional<std::filesystem::path> workingDirectory = std::nullopt;
    // Standard output sent to this file instead of being read.
    std::optional<std::filesystem::path> standardOutputFile = std::nullopt;
    std::vector<Descriptor> descriptors = {};
    // "NAME=value" entries added to the environment (faultInjectionEnvironment's).
    std::vector<std::string> environment = {};
};

// The built application with HOME, XDG folders and the data directory inside `home`.
inline Run orvanel(const QStringList& arguments, const std::filesystem::path& home, const std::optional<std::string>& dataDir,
                   const Launch& launch = {}) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
    environment.insert("ORVANEL_LUMET_DISABLE_SCHEDULER", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (dataDir) environment.insert("ORVANEL_LUMET_DATA_DIR", QString::fromStdString(*dataDir));
    else environment.remove("ORVANEL_LUMET_DATA_DIR");
    // A desktop session's private runtime folder.
    if (launch.runtimeFolder) {
        const auto runtime = home / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    } else {
        environment.remove("XDG_RUNTIME_DIR");
    }
    if (launch.temporaryFolder) environment.insert("TMPDIR", QString::fromStdString(launch.temporaryFolder->string()));
    for (const auto& entry : launch.environment) {
        const auto split = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, split)), QString::fromStdString(entry.substr(split + 1)));
    }
    process.setProcessEnvironment(environment);
    if (launch.addressSpace || launch.fileSize || !launch.descriptors.empty())
        process.setChildProcessModifier([memory = launch.addressSpace, size = launch.fileSize,
                                         descriptors = launch.descriptors] {
            for (const auto& descriptor : descriptors) {
                ::close(descriptor.number);
                if (!descriptor.file) continue;
                const int fd = ::open(descriptor.file->c_str(),
                                      descriptor.readWrite ? O_RDWR | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0 && fd != descriptor.number) {
                    ::dup2(fd, descriptor.number);
                    ::close(fd);
                }
            }
            if (memory) {
                const rlimit limit{*memory, *memory};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (size) {
                const rlimit limit{*size, *size};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // A write past the cap then fails with EFBIG instead of ending the process.
                ::signal(SIGXFSZ, SIG_IGN);
            }
        });
    if (launch.standardOutputFile)
        process.setStandardOutputFile(QString::fromStdString(launch.standardOutputFile->string()));
    if (launch.workingDirectory) process.setWorkingDirectory(QString::fromStdString(launch.workingDirectory->string()));
    process.start(QString::fromStdString((std::filesystem::path(ORVANEL_BUILD_DIR) / "bin/orvanel").string()), arguments);
    EXPECT_TRUE(process.waitForFinished(600000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace orvanel::test
