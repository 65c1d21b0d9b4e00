#pragma once

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace orvanel {

// The application object a headless mode runs on: the mode's own unless the process has one already
// (tests run modes in their own process). Image modes draw widgets on the offscreen platform.
class ModeApplication {
public:
    enum class Kind { events, offscreenWidgets };

    explicit ModeApplication(Kind kind);

private:
    inline static int argc_ = 1;
    inline static char name_[] = "orvanel";
    inline static char* argv_[] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> owned_;
};

} // namespace orvanel
