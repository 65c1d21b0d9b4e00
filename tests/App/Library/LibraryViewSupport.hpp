#pragma once

#include "Models/AppModel.hpp"
#include "Shell/WindowAppearance.hpp"
#include "Widgets/Palette.hpp"

#include "support/TestSupport.hpp"

#include "Acquisition/ImportClock.hpp"

#include "App/EventLoop.hpp"
#include "App/TestApplication.hpp"

#include <QImage>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace orvanel::test {

// A model over a temporary data directory with a tiny demo workspace; screening finds nothing.
inline AppModelEnvironment libraryEnvironment(const quorla::test::TempDir& root) {
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.schedulerDisabled = true;
    environment.screen = [](auto&&...) { return std::vector<quorla::ScreenResult>{}; };
    return environment;
}

// The queue's time passes only as it sleeps, at once; while held, a sleep lasts until its stop request.
// A clock may also hold every sleep from a given one on (counting from 1).
class SteppedClock : public quorla::ImportClock {
public:
    std::atomic<bool> holding{false};
    std::atomic<int> holdingFrom{std::numeric_limits<int>::max()};
    std::atomic<int> sleeps{0};

    quorla::Date now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void sleep(double seconds, quorla::CancellationToken token) override {
        const int number = ++sleeps;
        while ((holding || number >= holdingFrom) && !token.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (token.stop_requested()) throw quorla::CancellationError();
        const std::lock_guard lock(mutex_);
        now_ = now_.addingSeconds(seconds);
    }

private:
    std::mutex mutex_;
    quorla::Date now_ = quorla::Date::now();
};

inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
    return processEventsUntil(condition, milliseconds);
}

// One appearance for the widgets made while it lasts: the palette colours and the standard controls' palette.
class RenderAppearance {
public:
    explicit RenderAppearance(bool dark) : override_(dark) { QApplication::setPalette(standardPalette(dark)); }
    ~RenderAppearance() { QApplication::setPalette(standardPalette(false)); }

private:
    AppearanceState::ScopedOverride override_;
};

// Renders a widget at its own size into <build>/test-renders/<name>-light.png (or -dark).
inline QImage render(QWidget& widget, const std::string& name, bool dark) {
    widget.show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage image = widget.grab().toImage();
    const auto folder = quorla::test::buildDirectory() / "test-renders";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + (dark ? "-dark.png" : "-light.png"))).string())));
    return image;
}

} // namespace orvanel::test
