#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

struct Run {
    int status = -1;
    std::string out, err;
};

// The built application with HOME, XDG folders and the data directory inside `home`.
inline Run orvanel(const QStringList& arguments, const std::filesystem::path& home, const std::optional<std::string>& dataDir) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
    environment.insert("ORVANEL_LUMET_DISABLE_SCHEDULER", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (dataDir) environment.insert("ORVANEL_LUMET_DATA_DIR", QString::fromStdString(*dataDir));
    else environment.remove("ORVANEL_LUMET_DATA_DIR");
    // Qt insists on a private runtime folder; without one it warns on standard error.
    const auto runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString((std::filesystem::path(ORVANEL_BUILD_DIR) / "bin/orvanel").string()), arguments);
    EXPECT_TRUE(process.waitForFinished(600000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace orvanel::test
