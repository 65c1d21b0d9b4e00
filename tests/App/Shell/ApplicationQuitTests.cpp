// Quitting ends the process at once, whatever the download queue, the network, the session bus or another
// first start is doing, once what the user asked to keep is written; the signals that end a session, interrupt
// a program or close its terminal quit the same way. Each case runs the application's own start and quit in a
// child process (this program again, taking the child's part), so the whole end of the process is what is
// measured, static teardown included.
#include "Library/YahooSheet.hpp"
#include "Models/Background.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/OrvanelApp.hpp"

#include "Store/ImportLease.hpp"
#include "Store/SqliteConnection.hpp"

#include "ShellTestSupport.hpp"
#include "Store/ArchiveTestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanel {
namespace {

constexpr const char* kRoleVariable = "ORVANEL_QUIT_TEST_ROLE";
constexpr const char* kOneCore = "one core";
constexpr const char* kScreeningOnOneCore = "screening on one core";
constexpr const char* kQuitFileVariable = "ORVANEL_QUIT_TEST_FILE";

// Takes every connection and reads what comes, but never answers: a network that went away after the
// connection was made, or a session bus that hangs.
class SilentServer {
public:
    // On a free port of 127.0.0.1.
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot bind to 127.0.0.1";
        port_ = ntohs(address.sin_port);
        serve();
    }
    // On a Unix socket at the path.
    explicit SilentServer(const std::filesystem::path& path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot bind to " << path;
        serve();
    }
    ~SilentServer() {
        ::write(wake_[1], "x", 1);
        thread_.join();
        for (const int descriptor : {listener_, wake_[0], wake_[1]}) ::close(descriptor);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void serve() {
        ::listen(listener_, 16);
        if (::pipe(wake_) != 0) ADD_FAILURE() << "no pipe";
        thread_ = std::thread([this] {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            while (::poll(watched.data(), watched.size(), -1) >= 0 && !watched[0].revents) {
                for (std::size_t i = 2; i < watched.size(); ++i) {
                    if (!watched[i].revents) continue;
                    char buffer[4096];
                    const auto count = ::read(watched[i].fd, buffer, sizeof buffer);
                    if (count > 0) {
                        std::lock_guard lock(mutex_);
                        received_.append(buffer, static_cast<std::size_t>(count));
                    } else {
                        ::close(watched[i].fd);
                        watched[i].fd = -1; // poll passes over it from now on
                    }
                }
                if (watched[1].revents)
                    if (const int connection = ::accept(listener_, nullptr, nullptr); connection >= 0)
                        watched.push_back({connection, POLLIN, 0});
            }
            for (std::size_t i = 2; i < watched.size(); ++i)
                if (watched[i].fd >= 0) ::close(watched[i].fd);
        });
    }

    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string received_;
};

// Another process's first start of the data folder `storage`, under way for as long as this lives: it holds the
// building folder's lock.
class OtherFirstStart {
public:
    explicit OtherFirstStart(const std::filesystem::path& storage) {
        std::filesystem::create_directories(storage / ".first-start");
        fd_ = ::open((storage / ".first-start").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~OtherFirstStart() { ::close(fd_); }
    OtherFirstStart(const OtherFirstStart&) = delete;
    OtherFirstStart& operator=(const OtherFirstStart&) = delete;

private:
    int fd_ = -1;
};

QMainWindow* mainWindow() {
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->findChild<ContentView*>()) return window;
    return nullptr;
}

// The folder the test and its child share: the child's home, and the files by which they tell each other
// how far they are.
std::filesystem::path sharedFolder() { return std::filesystem::path(std::getenv(kQuitFileVariable)).parent_path(); }

// Accepts the next file panel, once it is up, with `file`.
void chooseInThePanel(const QString& file) {
    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!panel) {
        QTimer::singleShot(10, [file] { chooseInThePanel(file); });
        return;
    }
    panel->selectFile(file);
    static_cast<QDialog*>(panel)->accept();
}

// The "backup" role's steps, one a tick: once started it says so ("ready"); once the test holds the
// database's write lock ("go") it saves an imported history, which waits for that lock; half a second on it
// backs the database up to "backup.sqlite" through the file panel, the backup waiting behind the save, and
// says so ("asked").
void takeTheBackupStep(AppModel& model, int& step, QElapsedTimer& saving) {
    const auto folder = sharedFolder();
    if (step == 0 && model.startupFinished()) {
        quorla::test::writeFile(folder / "ready", "");
        ++step;
    } else if (step == 1 && std::filesystem::exists(folder / "go")) {
        model.store(quorla::test::makeAsset(quorla::AssetClass::stocks, "KEPT", quorla::test::dailyBars("2024-01-02", 300),
                                            "CSV import"),
                    [](std::optional<std::string>) {});
        saving.start();
        ++step;
    } else if (step == 2 && saving.elapsed() > 500) {
        ++step;
        QTimer::singleShot(0, [file = QString::fromStdString((folder / "backup.sqlite").string())] { chooseInThePanel(file); });
        model.exportDatabase();
        quorla::test::writeFile(folder / "asked", "");
    }
}

std::atomic<bool> screening{false};

// The process's own, but its screening runs until it is asked to stop, as one over a large database does for long.
AppModelEnvironment withAScreeningUntilStopped() {
    auto environment = AppModelEnvironment::fromProcess();
    environment.screen = [](std::vector<quorla::Asset>, quorla::Horizon, quorla::Horizon, quorla::MatchScope,
                            std::stop_token stop) {
        screening = true;
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        screening = false;
        return std::vector<quorla::ScreenResult>{};
    };
    return environment;
}

// Whether anything of the application has been painted yet.
class PaintWatch : public QObject {
public:
    using QObject::QObject;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The child's part, run from inside the application's event loop: in the "queue" role it queues three
// symbols the way a user does and closes the sheet with Escape; in the "backup" role it takes the backup's
// steps; in the screening role it draws the whole window again while the screening runs and says so once that
// is done ("drawn while screening"); in every role it says once the window has been drawn ("drawn") and once the
// event loop ends ("quitting"), and quits from the menu once the test has made the quit file.
void driveTheApplication() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    auto* paints = new PaintWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(paints);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { quorla::test::writeFile(sharedFolder() / "quitting", ""); });
    QObject::connect(timer, &QTimer::timeout, [paints, queued = false, drawn = false, redrawn = false, step = 0,
                                               saving = QElapsedTimer()]() mutable {
        auto* window = mainWindow();
        if (!window) return;
        if (!drawn && paints->painted) {
            drawn = true;
            quorla::test::writeFile(sharedFolder() / "drawn", "");
        }
        auto& model = window->findChild<ContentView*>()->model();
        const std::string role = std::getenv(kRoleVariable);
        if (role == kScreeningOnOneCore && !redrawn && screening) {
            redrawn = true;
            window->repaint();
            if (screening) quorla::test::writeFile(sharedFolder() / "drawn while screening", "");
        }
        if (role == "backup") takeTheBackupStep(model, step, saving);
        if (!queued && role == "queue") {
            if (!model.startupFinished()) return;
            queued = true;
            auto* sheet = new YahooSheet(model, window);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->show();
            sheet->modePicker()->setCurrentIndex(sheet->modePicker()->findText("Custom Yahoo symbols"));
            sheet->symbolsField()->setText("AAPL, MSFT, NVDA");
            sheet->downloadButton()->click();
            QTest::keyClick(sheet, Qt::Key_Escape);
        }
        if (!std::filesystem::exists(std::getenv(kQuitFileVariable))) return;
        for (auto* action : window->findChildren<QAction*>())
            if (action->text() == "Quit Orvanel") return action->trigger();
    });
    timer->start();
}

void runTheApplicationAsTheChild() {
    // As on a machine with two cores, whatever this one has: there, requests in flight once took every thread
    // of the pool that Qt's drawing waits for, and the window froze. In the one-core roles, as on one core.
    const std::string role = std::getenv(kRoleVariable);
    const int cores = role == kOneCore || role == kScreeningOnOneCore ? 1 : 2;
    QThreadPool::globalInstance()->setMaxThreadCount(cores);
    computingThreads().setMaxThreadCount(cores);
    qAddPreRoutine([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), driveTheApplication, Qt::QueuedConnection);
    });
    static char name[] = "orvanel";
    static char* argv[] = {name, nullptr};
    const auto environment = role == kScreeningOnOneCore ? withAScreeningUntilStopped : AppModelEnvironment::fromProcess;
    std::exit(OrvanelApp::main(1, argv, environment));
}

// Starts this program again as the child in `role`, at home in `home`, with the signals that quit at their
// defaults, as a session or a terminal starts it: every address outside the machine goes through `network`, the
// provider and the backend alike, and with `hungBus` the session bus is the one at home/"bus". `extra` holds
// further "NAME=value" entries of its environment.
void startTheChild(QProcess& child, const quorla::test::TempDir& home, const SilentServer& network, bool hungBus,
                   const char* role, const std::vector<std::string>& extra = {}) {
    auto environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const std::filesystem::path& value) {
        environment.insert(name, QString::fromStdString(value.string()));
    };
    set("HOME", home.path());
    set("XDG_CONFIG_HOME", home / "config");
    set("XDG_DATA_HOME", home / "data");
    set(kQuitFileVariable, home / "quit");
    environment.remove("ORVANEL_LUMET_DATA_DIR");
    environment.insert("ORVANEL_LUMET_DISABLE_SCHEDULER", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert(kRoleVariable, role);
    const auto proxy = QString("http://127.0.0.1:%1").arg(network.port());
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"})
        environment.insert(name, proxy);
    environment.remove("no_proxy");
    environment.remove("NO_PROXY");
    if (hungBus) environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromStdString((home / "bus").string()));
    for (const auto& entry : extra) {
        const auto equals = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
    }
    child.setProcessEnvironment(environment);
    child.setChildProcessModifier([] {
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) std::signal(number, SIG_DFL);
    });
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {QString("--gtest_filter=") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                 "." + ::testing::UnitTest::GetInstance()->current_test_info()->name()});
}

// Whether `reached` came true while the child ran, within a minute.
bool waitWhileRunning(QProcess& child, const std::function<bool()>& reached) {
    QElapsedTimer clock;
    clock.start();
    while (!reached() && child.state() == QProcess::Running && clock.elapsed() < 60000) child.waitForFinished(20);
    return reached();
}

// The child ends after the quit, within a generous limit that tells an end from a hang: cleanly, or by
// `endingSignal` as without a handler.
void expectTheEndWithinSeconds(QProcess& child, int endingSignal = 0) {
    QElapsedTimer clock;
    clock.start();
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(10000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running " << clock.elapsed() / 1000.0
                       << " s after the quit: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), endingSignal ? QProcess::CrashExit : QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), endingSignal) << "the exit status, or the signal that ended it";
}

// The hidden files a backup to folder/"backup.sqlite" writes before the copy takes that name.
std::vector<std::string> unfinishedBackups(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".backup.sqlite.")) names.push_back(entry.path().filename());
    return names;
}

// How the quit is asked: "Quit Orvanel" from the menu, or a signal: the end of the session or `kill` (SIGTERM),
// an interrupt (SIGINT), a closed terminal (SIGHUP).
struct QuitRequest {
    const char* name;
    int signal; // 0: the menu
};

void askToQuit(QProcess& child, const quorla::test::TempDir& home, const QuitRequest& request) {
    if (request.signal == 0)
        quorla::test::writeFile(home / "quit", "");
    else
        ::kill(static_cast<pid_t>(child.processId()), request.signal);
}

std::string integrityOf(const std::filesystem::path& database) {
    auto connection = quorla::SqliteConnection::open(database, SQLITE_OPEN_READONLY);
    auto check = connection.prepare("PRAGMA integrity_check");
    return check.step() ? check.columnText(0) : "no answer";
}

struct QuitCase {
    const char* name;
    bool queue = false; // a download queue in flight, its requests going to a server that never answers
    bool hungBus = false; // a session bus that accepts the connection and never answers
    // another process's first start holds the data folder all along, and the pools have one thread, as on one core
    bool otherFirstStart = false;
    // a screening runs until it is asked to stop, and the pools have one thread, as on one core
    bool screening = false;
    // the window's construction waits (for the fonts) until the test ends, so no event loop runs; SIGTERM asks
    // for the quit and ends the process, as without a handler
    bool heldBeforeTheEventLoop = false;
};

void PrintTo(const QuitCase& given, std::ostream* out) { *out << given.name; }

class ApplicationQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(ApplicationQuit, EndsTheProcessWithinSecondsAndFreesTheImportLease) {
    if (std::getenv(kRoleVariable)) runTheApplicationAsTheChild();
    test::application();
    const auto& given = GetParam();
    quorla::test::TempDir home;
    SilentServer network;
    std::optional<SilentServer> bus;
    if (given.hungBus) bus.emplace(home / "bus");
    std::optional<OtherFirstStart> otherFirstStart;
    if (given.otherFirstStart) otherFirstStart.emplace(home / "data/OrvanelLumet");

    // The window's first text waits for the fonts' configuration until the test is done.
    std::vector<std::string> faults;
    if (given.heldBeforeTheEventLoop) {
        faults = quorla::test::faultInjectionEnvironment("open-r:*/fonts.conf=hold");
        faults.push_back("ORVANEL_FAULTS_RELEASE=" + (home / "release").string());
        faults.push_back("ORVANEL_FAULTS_TRACE=" + (home / "calls").string());
    }
    QProcess child;
    startTheChild(child, home, network, given.hungBus,
                  given.queue             ? "queue"
                  : given.otherFirstStart ? kOneCore
                  : given.screening       ? kScreeningOnOneCore
                                          : "idle",
                  faults);
    ASSERT_TRUE(child.waitForStarted());

    // Quit once the work is surely under way: the queue's first request has reached the network, the bus
    // connection has been made and waits for its answer, the window waiting for the data folder is drawn, the
    // window is drawn again while the screening runs, or the window waits for the fonts once the data folder
    // has its database.
    const auto database = home / "data/OrvanelLumet/history.sqlite";
    const auto underWay = [&] {
        return (!given.queue || network.received().find("finance.yahoo.com") != std::string::npos) &&
               (!bus || !bus->received().empty()) &&
               (!given.otherFirstStart || std::filesystem::exists(home / "drawn")) &&
               (!given.screening || std::filesystem::exists(home / "drawn while screening")) &&
               (!given.heldBeforeTheEventLoop ||
                (std::filesystem::exists(database) && std::filesystem::exists(home / "calls") &&
                 quorla::test::readFile(home / "calls").find("/fonts.conf\n") != std::string::npos));
    };
    ASSERT_TRUE(waitWhileRunning(child, underWay)) << "the work never got under way: " << child.readAllStandardError().toStdString();
    if (given.heldBeforeTheEventLoop)
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    else
        quorla::test::writeFile(home / "quit", "");

    expectTheEndWithinSeconds(child, given.heldBeforeTheEventLoop ? SIGTERM : 0);
    if (HasFatalFailure()) return;
    // Whole, wherever this start made it (the other first start keeps the folder from it).
    if (!given.otherFirstStart) {
        EXPECT_EQ(integrityOf(database), "ok");
    }
    // A new start could import at once.
    EXPECT_NO_THROW(quorla::ImportLease{database});
}

// A backup asked for just before quitting is written whole, however long it takes: here it waits behind an
// imported history being saved, which waits for another process's write (the scheduled refresh saving) to
// end after the quit's wait for other work is over. A signal asks for the quit as the menu does.
TEST_F(ApplicationQuit, FinishesTheSaveAndTheBackupAskedForFirst) {
    if (std::getenv(kRoleVariable)) runTheApplicationAsTheChild();
    test::application();
    for (const auto& request : {QuitRequest{"the menu", 0}, QuitRequest{"SIGTERM", SIGTERM},
                                QuitRequest{"SIGINT", SIGINT}, QuitRequest{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(std::string("quit asked by ") + request.name);
        quorla::test::TempDir home;
        SilentServer network;
        QProcess child;
        startTheChild(child, home, network, false, "backup");
        ASSERT_TRUE(child.waitForStarted());
        const auto database = home / "data/OrvanelLumet/history.sqlite";
        const auto backup = home / "backup.sqlite";
        ASSERT_TRUE(waitWhileRunning(child, [&] { return std::filesystem::exists(home / "ready"); }))
            << "the application never started: " << child.readAllStandardError().toStdString();
        // Another process holds the database's write lock until the quit's wait for other work is over, or the
        // child has ended.
        {
            auto writer = quorla::SqliteConnection::open(database, SQLITE_OPEN_READWRITE);
            sqlite3_busy_timeout(writer.get(), 5000);
            writer.execute("BEGIN IMMEDIATE");
            quorla::test::writeFile(home / "go", "");
            ASSERT_TRUE(waitWhileRunning(child, [&] { return std::filesystem::exists(home / "asked"); }))
                << "the backup was never asked for: " << child.readAllStandardError().toStdString();
            askToQuit(child, home, request);
            child.waitForFinished(2500);
            writer.execute("ROLLBACK");
        }

        expectTheEndWithinSeconds(child);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::exists(backup)) << "no backup was written";
        EXPECT_EQ(integrityOf(backup), "ok");
        EXPECT_EQ(unfinishedBackups(home.path()), std::vector<std::string>{});
        const auto histories = quorla::test::databaseDump(database);
        EXPECT_NE(histories.find("Stocks:KEPT"), std::string::npos) << "the imported history was not saved";
        EXPECT_EQ(quorla::test::databaseDump(backup), histories);
    }
}

// A second signal ends the process at once, also while the quit waits for a backup being written and no event
// loop runs; the backup's hidden copy goes with it, and nothing takes the backup's name.
TEST_F(ApplicationQuit, ASecondSignalEndsAtOnceAndLeavesNoUnfinishedBackup) {
    if (std::getenv(kRoleVariable)) runTheApplicationAsTheChild();
    test::application();
    quorla::test::TempDir home;
    SilentServer network;
    // The copy's flush to the disk waits until the test is done.
    auto faults = quorla::test::faultInjectionEnvironment("fsync:*/.backup.sqlite.\?\?\?\?\?\?=hold");
    faults.push_back("ORVANEL_FAULTS_RELEASE=" + (home / "release").string());
    QProcess child;
    startTheChild(child, home, network, false, "backup", faults);
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(child, [&] { return std::filesystem::exists(home / "ready"); }))
        << "the application never started: " << child.readAllStandardError().toStdString();
    quorla::test::writeFile(home / "go", "");
    ASSERT_TRUE(waitWhileRunning(child, [&] { return !unfinishedBackups(home.path()).empty(); }))
        << "the backup never began: " << child.readAllStandardError().toStdString();
    const auto process = static_cast<pid_t>(child.processId());
    ::kill(process, SIGTERM);
    ASSERT_TRUE(waitWhileRunning(child, [&] { return std::filesystem::exists(home / "quitting"); }))
        << "the first signal did not quit as the menu does: " << child.readAllStandardError().toStdString();
    ::kill(process, SIGTERM);
    const bool ended = child.waitForFinished(5000);
    quorla::test::writeFile(home / "release", "");
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the second signal did not end the process";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    EXPECT_EQ(unfinishedBackups(home.path()), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(home / "backup.sqlite"));
}

INSTANTIATE_TEST_SUITE_P(, ApplicationQuit,
                         ::testing::Values(QuitCase{.name = "WhileTheQueueWaitsForTheNetwork", .queue = true},
                                           QuitCase{.name = "WhileTheSessionBusHangs", .hungBus = true},
                                           QuitCase{.name = "WhileAnotherFirstStartHoldsTheDataFolderOnOneCore",
                                                    .otherFirstStart = true},
                                           QuitCase{.name = "WhileAScreeningRunsOnOneCore", .screening = true},
                                           QuitCase{.name = "OnASignalBeforeTheEventLoopRuns",
                                                    .heldBeforeTheEventLoop = true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanel
