#include "CommandLine/ModeApplication.hpp"

#include "Shell/OrvanelApp.hpp"
#include "Widgets/PaletteStyle.hpp"


namespace orvanel {

ModeApplication::ModeApplication(Kind kind) {
    if (!QCoreApplication::instance()) {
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
