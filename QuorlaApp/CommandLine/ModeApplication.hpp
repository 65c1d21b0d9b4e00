#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace orvanel {

// The application object a headless mode runs on: the mode's own unless the process has one already
// (tests run modes in their own process). Image modes draw widgets on the offscreen platform.
class ModeApplication {
public:
    enum class Kind { events, offscreenWidgets };

    explicit ModeApplication(Kind kind);

private:
    // Without a session's private runtime folder (cron, CI) Qt warns on standard error; the mode then
    // has one of its own for as long as it runs, in the temporary folder or else in /tmp. It holds a lock
    // on it, so that a later run can tell the folders of killed runs and remove them.
    class RuntimeFolder {
    public:
        RuntimeFolder();
        ~RuntimeFolder();
        RuntimeFolder(const RuntimeFolder&) = delete;
        RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    private:
        bool makeIn(const std::filesystem::path& parent);

        std::filesystem::path path_;
        int lock_ = -1;
    };

    inline static int argc_ = 1;
    inline static char name_[] = "orvanel";
    inline static char* argv_[] = {name_, nullptr};
    // Declared first, so that it outlives the application.
    std::optional<RuntimeFolder> runtime_;
    std::unique_ptr<QCoreApplication> owned_;
};

} // namespace orvanel
