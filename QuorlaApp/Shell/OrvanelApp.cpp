#include "Shell/OrvanelApp.hpp"

#include "Models/AppModel.hpp"
#include "Shell/AppUpdater.hpp"
#include "Shell/BrandLogo.hpp"
#include "Shell/DesktopColorScheme.hpp"
#include "Shell/DialogFileChooser.hpp"
#include "Shell/Palette.hpp"
#include "Shell/SoftwareUpdateSettings.hpp"
#include "Shell/WindowAppearance.hpp"

#include "Store/ProductConfiguration.hpp"
#include "Support/CurlHttpClient.hpp"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>

#ifndef ORVANEL_VERSION
#define ORVANEL_VERSION ""
#endif
#ifndef ORVANEL_UPDATE_FEED
#define ORVANEL_UPDATE_FEED ""
#endif

namespace orvanel {

void OrvanelApp::describeApplication() {
    QCoreApplication::setOrganizationName("OrvanelLumet");
    QCoreApplication::setApplicationName(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                                           static_cast<int>(quorla::ProductConfiguration::displayName.size())));
    QCoreApplication::setApplicationVersion(ORVANEL_VERSION);
}

int OrvanelApp::main(int argc, char** argv) {
    QApplication application(argc, argv);
    describeApplication();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    if (const auto& logo = BrandAssets::logo()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*logo)));

    OrvanelApp app(AppModelEnvironment::fromProcess(),
                   {ORVANEL_UPDATE_FEED, ORVANEL_VERSION, quorla::CurlHttpClient::shared()});
    app.launch();
    return QApplication::exec();
}

OrvanelApp::OrvanelApp(AppModelEnvironment environment, UpdateController::Configuration updates) {
    fileChooser_ = std::make_unique<DialogFileChooser>();
    environment.fileChooser = fileChooser_.get();
    model_ = std::make_unique<AppModel>(std::move(environment));
    updater_ = std::make_unique<AppUpdater>(std::move(updates));

    desktopScheme_ = std::make_unique<DesktopColorScheme>();
    AppearanceState::setSystemPrefersDark(desktopScheme_->prefersDark());
    connect(desktopScheme_.get(), &DesktopColorScheme::changed, this, [](bool dark) {
        AppearanceState::setSystemPrefersDark(dark);
        applyAppearance();
    });

    window_ = std::make_unique<QMainWindow>();
    window_->setWindowTitle(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                              static_cast<int>(quorla::ProductConfiguration::displayName.size())));
    contentView_ = new ContentView(*model_);
    window_->setCentralWidget(contentView_);
    window_->setMinimumSize(kMinimumSize);
    window_->resize(kDefaultSize);
    fileChooser_->setWindow(window_.get());

    // The standard application menu: the settings window and quitting.
    applicationMenu_ = window_->menuBar()->addMenu("Orvanel");
    applicationMenu_->addAction("Settings\u2026", QKeySequence("Ctrl+,"), this, &OrvanelApp::showSettings);
    applicationMenu_->addSeparator();
    applicationMenu_->addAction("Quit Orvanel", QKeySequence::Quit, qApp, &QApplication::closeAllWindows);
    presentUpdateOutcomes(updater_->controller(), window_.get());
}

OrvanelApp::~OrvanelApp() {
    delete settings_;
}

void OrvanelApp::launch() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void OrvanelApp::showSettings() {
    if (!settings_) settings_ = new SoftwareUpdateSettings(*updater_);
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

} // namespace orvanel
