#include "CommandLine/ModeApplication.hpp"

#include "Shell/OrvanelApp.hpp"
#include "Widgets/PaletteStyle.hpp"

#include "Support/AtomicFile.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <string_view>
#include <unistd.h>

namespace orvanel {

namespace {

constexpr std::string_view kRuntimePrefix = "orvanel-runtime-";

} // namespace

ModeApplication::RuntimeFolder::RuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    if (!error && makeIn(temporary)) return;
    // A TMPDIR that is missing or not writable; Qt would otherwise fall back to a folder at the root.
    makeIn("/tmp");
}

bool ModeApplication::RuntimeFolder::makeIn(const std::filesystem::path& parent) {
    // What killed runs left.
    quorla::removeAbandonedFolders(parent, kRuntimePrefix);
    // A folder that another run's clean-up removed before this one held it is made again; one that keeps going
    // leaves the mode without a folder of its own rather than making them without end.
    for (int tries = 0; tries < 100; ++tries) {
        auto pattern = (parent / (std::string(kRuntimePrefix) + "XXXXXX")).string();
        // mkdtemp makes it readable by its owner alone, as Qt asks of a runtime folder.
        if (!::mkdtemp(pattern.data())) return false;
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ::rmdir(pattern.c_str());
            return false;
        }
        if (quorla::holdsAsItsOwn(fd, pattern)) {
            lock_ = fd;
            path_ = pattern;
            setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
            return true;
        }
        ::close(fd);
    }
    return false;
}

ModeApplication::RuntimeFolder::~RuntimeFolder() {
    if (path_.empty()) return;
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::close(lock_);
}

ModeApplication::ModeApplication(Kind kind) {
    if (!QCoreApplication::instance()) {
        runtime_.emplace();
        if (kind == Kind::offscreenWidgets) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            owned_ = std::make_unique<QApplication>(argc_, argv_);
            // The window's own style, so previews look as the application does.
            QApplication::setStyle(new PaletteStyle);
        } else {
            owned_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
    }
    OrvanelApp::describeApplication();
}

} // namespace orvanel
