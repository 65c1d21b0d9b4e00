#include "Shell/OrvanelApp.hpp"

#include "Alerts/AlertsSheet.hpp"
#include "Models/APIKeyStore.hpp"
#include "Models/AppModel.hpp"
#include "Models/Background.hpp"
#include "Screener/MenuCommands.hpp"
#include "Screener/WindowTasks.hpp"
#include "Shell/AppUpdater.hpp"
#include "Widgets/BrandLogo.hpp"
#include "Shell/DesktopColorScheme.hpp"
#include "Shell/DialogFileChooser.hpp"
#include "Shell/QuitSignals.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/ReadableToolTip.hpp"
#include "Shell/SoftwareUpdateSettings.hpp"
#include "Shell/WindowAppearance.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Support/CurlHttpClient.hpp"
#include "Widgets/PaletteStyle.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifndef ORVANEL_VERSION
#define ORVANEL_VERSION ""
#endif
#ifndef ORVANEL_UPDATE_FEED
#define ORVANEL_UPDATE_FEED ""
#endif

namespace orvanel {
namespace {

constexpr std::chrono::milliseconds kQuitWait{1500};

} // namespace

void OrvanelApp::describeApplication() {
    QCoreApplication::setOrganizationName("OrvanelLumet");
    QCoreApplication::setApplicationName(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                                           static_cast<int>(quorla::ProductConfiguration::displayName.size())));
    QCoreApplication::setApplicationVersion(ORVANEL_VERSION);
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(quorla::ProductConfiguration::bundleIdentifier.data(),
                                                          static_cast<int>(quorla::ProductConfiguration::bundleIdentifier.size())));
}

int OrvanelApp::main(int argc, char** argv) { return main(argc, argv, AppModelEnvironment::fromProcess); }

int OrvanelApp::main(int argc, char** argv, const std::function<AppModelEnvironment()>& environment) {
    // Before anything that may hang (the display, the session bus, the data folder): a signal then still ends
    // the process.
    QuitSignals::catchFromNowOn();
    QApplication application(argc, argv);
    describeApplication();
    QApplication::setStyle(new PaletteStyle);
    ReadableToolTip::installEverywhere(application);
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    if (const auto& logo = BrandAssets::logo()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*logo)));

    // The end of the session, `kill` and a closed terminal quit as "Quit Orvanel" does. A window that asks before
    // it closes (an unsaved sheet) has no one to ask then, so the event loop ends all the same.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    int code = 0;
    {
        OrvanelApp app(environment(),
                       {ORVANEL_UPDATE_FEED, ORVANEL_VERSION, quorla::CurlHttpClient::shared()},
                       quorla::ZervClient::forProduct());
        app.launch();
        code = QApplication::exec();
    }
    // The models asked their work to stop as they went; a backup or an import being saved goes on to its end
    // first, the window already gone. Charts still being drawn on the computing pool use fonts, which the
    // application's end takes down, so it then waits a moment for the pools. Work still running after that (a
    // session bus that never answers, a request that cannot be stopped, a start-up waiting for another one's
    // first start) would use what the end takes down, and Qt's own end would wait for the bus: the process ends
    // without that teardown. Every database write is one transaction, a first start is all or nothing, and the
    // import lease goes with the process.
    if (!finishBackgroundWork(kQuitWait)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

OrvanelApp::OrvanelApp(AppModelEnvironment environment, UpdateController::Configuration updates,
                       std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<SecretStore> keyring)
    : client_(std::move(client)), keyring_(keyring ? std::move(keyring) : std::make_shared<SystemKeyring>()) {
    // The desktop's panels, unless the environment brings a chooser of its own.
    if (!environment.fileChooser) {
        fileChooser_ = std::make_unique<DialogFileChooser>();
        environment.fileChooser = fileChooser_.get();
    }
    // One keyring keeps the provider key and the alerts' install key.
    if (!environment.secrets) environment.secrets = keyring_;
    model_ = std::make_unique<AppModel>(std::move(environment));
    updater_ = std::make_unique<AppUpdater>(std::move(updates));
    tasks_ = new WindowTasks(std::make_shared<QtTaskTimer>(this), modelSyncStep(*model_, client_),
                             modelQuoteStep(*model_, client_), this);
    tasks_->watchActivationAndWake();

    desktopScheme_ = std::make_unique<DesktopColorScheme>();
    AppearanceState::setSystemPrefersDark(desktopScheme_->prefersDark());
    connect(desktopScheme_.get(), &DesktopColorScheme::changed, this, [](bool dark) {
        AppearanceState::setSystemPrefersDark(dark);
        applyAppearance();
    });

    window_ = std::make_unique<QMainWindow>();
    window_->setWindowTitle(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                              static_cast<int>(quorla::ProductConfiguration::displayName.size())));
    ContentViewClosures closures;
    closures.refreshData = [this] { checkSharedData(); };
    closures.onchainRequest = onchainFeedFetcher(client_);
    closures.onchainDetailRequest = onchainDetailFetcher(client_);
    closures.fileChooser = fileChooser_.get();
    ContentViewSlots views = defaultContentViewSlots();
    views.alertsSheet = [client = client_, keyring = keyring_](ContentView&) {
        return new AlertsSheet(client, [](const QUrl& url) { return QDesktopServices::openUrl(url); }, keyring);
    };
    contentView_ = new ContentView(*model_, std::move(closures), std::move(views));
    window_->setCentralWidget(contentView_);
    window_->setMinimumSize(kMinimumSize);
    window_->resize(kDefaultSize);
    if (fileChooser_) fileChooser_->setWindow(window_.get());

    // The standard application menu: the settings window and quitting.
    applicationMenu_ = window_->menuBar()->addMenu("Orvanel");
    applicationMenu_->addAction("Settings\u2026", QKeySequence("Ctrl+,"), this, &OrvanelApp::showSettings);
    applicationMenu_->addSeparator();
    applicationMenu_->addAction("Quit Orvanel", QKeySequence::Quit, qApp, &QApplication::closeAllWindows);
    installMenus();
    presentUpdateOutcomes(updater_->controller(), window_.get());
    // The loops run while the window's content shows.
    window_->installEventFilter(this);
}

void OrvanelApp::installMenus() {
    MenuActions actions;
    actions.chooseCSV = [this] { model_->chooseCSV(); };
    actions.exportResults = [this] { model_->exportResults(); };
    actions.recompute = [this] { model_->recompute(); };
    actions.forceChartPatternScan = [this] {
        model_->technical().load(model_->assetList(), model_->assetRevision(), true, quorla::Date::now());
    };
    actions.showAlerts = [this] { model_->setShowAlerts(true); };
    actions.syncSharedData = [this] { checkSharedData(); };
    actions.checkForUpdates = [this] { updater_->controller().checkForUpdates(); };
    const auto installed = installMenuCommands(*window_->menuBar(), *applicationMenu_, *model_, std::move(actions));
    const auto follow = [this, action = installed.checkForUpdates] { action->setEnabled(updater_->canCheckForUpdates()); };
    connect(updater_.get(), &AppUpdater::changed, installed.checkForUpdates, follow);
    follow();
}

void OrvanelApp::checkSharedData() { model_->syncSharedData(client_, AppModel::SharedSyncRequest::user); }

bool OrvanelApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::Show) tasks_->start();
        else if (event->type() == QEvent::Hide) tasks_->stop();
    }
    return QObject::eventFilter(watched, event);
}

OrvanelApp::~OrvanelApp() {
    tasks_->stop();
    window_->removeEventFilter(this);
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
