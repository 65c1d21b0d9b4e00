#include "CommandLine/ModeApplication.hpp"

#include "Shell/OrvanelApp.hpp"
#include "Widgets/PaletteStyle.hpp"

#include <stdlib.h>

namespace orvanel {

ModeApplication::RuntimeFolder::RuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    std::error_code error;
    auto pattern = (std::filesystem::temp_directory_path(error) / "orvanel-runtime-XXXXXX").string();
    // mkdtemp makes it readable by its owner alone, as Qt asks of a runtime folder.
    if (error || !::mkdtemp(pattern.data())) return;
    path_ = pattern;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

ModeApplication::RuntimeFolder::~RuntimeFolder() {
    if (path_.empty()) return;
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
