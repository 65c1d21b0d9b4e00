#pragma once

#include "Models/AppModel.hpp"

#include "support/TestSupport.hpp"

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

namespace orvanel::test {

// The process's QApplication (offscreen), made on first use. From then on any Qt warning fails the
// running test, settings go to a temporary folder, and the application resources are a temporary
// folder holding the brand logo and a small logo catalog (see ShellTestSupport.cpp).
QApplication& application();

// Where the tests leave their renders for people to look at: <build>/test-renders.
std::filesystem::path renderDirectory();
void saveRender(const QImage& image, const std::string& name);

// Pixels of about that colour (0xRRGGBB, each channel within 4) that are mostly opaque.
int countColor(const QImage& image, unsigned rgb);

// A data folder of the test's own and a screen that finds nothing.
AppModelEnvironment emptyScreenEnvironment(const quorla::test::TempDir& root);

// Lets queued work and deferred deletes run.
void processEvents();

// Puts the user's settings in `folder` while it lives, then back in the tests' own.
class SettingsFolder {
public:
    explicit SettingsFolder(const std::filesystem::path& folder);
    ~SettingsFolder();
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
};

} // namespace orvanel::test
