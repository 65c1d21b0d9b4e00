/*
 * Shared setup for the shell tests, with helpers for renders, colours and settings. The first call
 * to application builds, once per process, an environment of a temporary folder, a small resource
 * set and a private runtime folder. It also selects the offscreen platform and INI settings kept
 * in that folder. Only then does it create the single QApplication, so the variables are in place
 * before Qt reads them. Qt warnings become test failures, apart from two messages the offscreen
 * platform always gives. SettingsFolder redirects settings to another folder for its lifetime and
 * then restores the shared one. processEvents also runs pending deferred deletions.
 */
#include "ShellTestSupport.hpp"

#include "Shell/OrvanelApp.hpp"

#include "Support/ResourceLocator.hpp"
#include "Widgets/PaletteStyle.hpp"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <optional>

namespace orvanel::test {
namespace {

// Debug and info messages pass. Warnings, critical and fatal messages fail the current test.
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // The offscreen platform cannot size windows itself; on a display nothing is said.
    if (message == "This plugin does not support propagateSizeHints()" || message == "This plugin does not support raise()")
        return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

struct Environment {
    quorla::test::TempDir root;
    std::optional<quorla::ResourceLocator::ScopedOverride> resources;

    Environment() {
        const auto app = root / "resources/app";
        std::filesystem::create_directories(app / "AssetLogos");
        std::filesystem::copy_file(quorla::test::sourceDirectory() / "QuorlaApp/resources/Logo.png", app / "Logo.png");
        // The manifest includes an entry whose file is not an image and one whose path climbs out
        // of the logo folder. The gold entry also carries a dark-background flag.
        quorla::test::writeFile(app / "asset-logos.json", R"({"entries":{
            "Commodities:GC=F":{"file":"gold.png","source":"test","needsDarkBackground":true},
            "Stocks:AAPL":{"file":"apple.png","source":"test"},
            "Stocks:BAD":{"file":"broken.png","source":"test"},
            "Stocks:ESC":{"file":"../apple.png","source":"test"}}})");
        QImage logo(8, 8, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        logo.save(QString::fromStdString((app / "AssetLogos/gold.png").string()));
        logo.save(QString::fromStdString((app / "AssetLogos/apple.png").string()));
        quorla::test::writeFile(app / "AssetLogos/broken.png", "not an image");
        // Held in an optional so the override starts after the files exist and lasts as long as
        // the environment.
        resources.emplace(app, quorla::ResourceLocator::coreDirectory());

        // Qt warns when the runtime folder is missing; give it a private one.
        const auto runtime = root / "runtime";
        std::filesystem::create_directories(runtime);
        // owner_all alone gives mode 0700, the only permissions Qt accepts for a runtime folder
        // without warning.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The last argument 0 keeps a platform the caller already chose, so tests can run on a
        // real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // With INI as the default, a plain QSettings() writes a file under the folder given to
        // setPath.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        useSettingsFolder(root / "settings");
    }
    static void useSettingsFolder(const std::filesystem::path& folder) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    }
};

Environment& environment() {
    static Environment instance;
    return instance;
}

} // namespace

QApplication& application() {
    // The lambda runs once. The environment comes first so its variables are set before
    // QApplication starts.
    static QApplication* instance = [] {
        environment();
        qInstallMessageHandler(failOnWarnings);
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "test_app_shell";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        OrvanelApp::describeApplication();
        // QApplication takes ownership of the style.
        QApplication::setStyle(new PaletteStyle);
        return app;
    }();
    return *instance;
}

std::filesystem::path renderDirectory() {
    const auto directory = quorla::test::buildDirectory() / "test-renders";
    std::filesystem::create_directories(directory);
    return directory;
}

void saveRender(const QImage& image, const std::string& name) {
    EXPECT_TRUE(image.save(QString::fromStdString((renderDirectory() / name).string())));
}

// Takes rgb as 0xRRGGBB and counts pixels with alpha above 128 and each channel within 4. For
// 0xFF0000, (252,3,0,255) counts but a half-transparent red does not.
int countColor(const QImage& image, unsigned rgb) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QColor wanted = QColor::fromRgb(rgb);
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor color = pixels.pixelColor(x, y);
            count += color.alpha() > 128 && std::abs(color.red() - wanted.red()) <= 4 &&
                     std::abs(color.green() - wanted.green()) <= 4 && std::abs(color.blue() - wanted.blue()) <= 4;
        }
    return count;
}

AppModelEnvironment emptyScreenEnvironment(const quorla::test::TempDir& root) {
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    // The screen function ignores its arguments and returns no results.
    environment.screen = [](auto&&...) { return std::vector<quorla::ScreenResult>{}; };
    return environment;
}

SettingsFolder::SettingsFolder(const std::filesystem::path& folder) {
    // Ensures the environment exists first, so its own settings path is set before this override
    // replaces it.
    application();
    Environment::useSettingsFolder(folder);
}

// Points settings back to the shared folder, not to whatever path was active before.
SettingsFolder::~SettingsFolder() { Environment::useSettingsFolder(environment().root / "settings"); }

void processEvents() {
    // A plain processEvents call does not handle deleteLater requests, so deferred deletions are
    // sent first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace orvanel::test
