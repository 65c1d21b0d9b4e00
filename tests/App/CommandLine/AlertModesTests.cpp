/*
 * Tests two alert modes: the preview render, run as the built binary, and the verification report,
 * run in-process through AlertsDiagnostics::verify against a loopback backend and an in-memory
 * keyring. runOrvanel runs the binary through a shell, keeps standard error in a file and discards
 * standard output. countMint counts pixels of one exact colour to tell whether the connected state
 * was drawn. VerificationFixture owns the Qt application, a temporary folder, the backend and the
 * keyring, and its verify() is called several times while the test changes planned replies and the
 * report path between calls.
 */
#include "Alerts/AlertsDiagnostics.hpp"
#include "CommandLine/OrvanelEntry.hpp"

#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"
#include "support/LoopbackBackend.hpp"
#include "support/TestSupport.hpp"

#include "App/MemorySecrets.hpp"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvanel {
namespace {

using quorla::Json;
using Backend = quorla::test::LoopbackBackend;

// status stays -1 when the process did not exit normally.
struct ProcessResult {
    int status = -1;
    std::string errors;
};

// Runs the application binary with these arguments; standard error is kept.
ProcessResult runOrvanel(const quorla::test::TempDir& folder, const std::string& arguments) {
    const auto errors = folder / "stderr.txt";
    // A desktop session has a private runtime folder; without one Qt warns on standard error.
    const auto runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Arguments are pasted into the shell command as given, so callers quote their paths
    // themselves, as these tests do with single quotes.
    const std::string command = "XDG_RUNTIME_DIR='" + runtime.string() + "' " + std::string(ORVANEL_BUILD_DIR) +
                                "/bin/orvanel " + arguments + " 2> '" + errors.string() + "' > /dev/null";
    const int raw = std::system(command.c_str());
    // Only a normal exit yields a status; a process ended by a signal reports -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, quorla::readWholeFile(errors)};
}

int countMint(const QImage& image, bool dark) {
    // The light and dark variants use different mint shades, so the count looks for the one that
    // matches the theme.
    const QColor mint = QColor::fromRgb(dark ? 0x6DCEA2 : 0x157A52);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == mint;
    return count;
}

TEST(AlertModes, PreviewProcessWritesTheWindowInFourVariants) {
    quorla::test::TempDir folder;
    // All four combinations of connected and dark render to the same file, each run overwriting
    // the last.
    for (const bool connected : {false, true})
        for (const bool dark : {false, true}) {
            const auto image = folder / "alerts.png";
            // The flags count wherever they stand, even before the mode's flag.
            const std::string flags = std::string(connected ? " --connected" : "") + (dark ? " --dark" : "");
            const auto result = runOrvanel(folder, flags + " --render-alerts-preview '" + image.string() + "'");
            SCOPED_TRACE(flags);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.errors, "");
            const QImage rendered(QString::fromStdString(image.string()));
            ASSERT_EQ(rendered.size(), QSize(650, 750));
            // Masking drops the alpha byte so only the RGB background colour is compared.
            EXPECT_EQ(rendered.pixel(1, 1) & 0xFFFFFF, dark ? 0x191B1Fu : 0xFFFFFFu);
            EXPECT_EQ(countMint(rendered, dark) > 0, connected);
        }
}

TEST(AlertModes, AnUnwritablePlaceFailsThePreview) {
    quorla::test::TempDir folder;
    const auto result = runOrvanel(folder, "--render-alerts-preview /no-such-folder/alerts.png");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "Alerts preview failed.\n");
}

struct VerificationFixture {
    // argc, name and argv are declared before application and so are initialised first;
    // QCoreApplication needs them to stay valid for its lifetime.
    VerificationFixture() : application(argc, argv) {}
    int verify(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return AlertsDiagnostics::verify(report, AlertsDiagnostics::verificationBackend(backend.client(), keyring), limit);
    }
    Json written() const { return Json::parse(quorla::readWholeFile(report)); }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application;
    quorla::test::TempDir folder;
    // Declared after folder, so it is initialised from the folder's path.
    std::filesystem::path report = folder / "report.json";
    Backend backend;
    std::shared_ptr<test::MemorySecrets> keyring = std::make_shared<test::MemorySecrets>();
};

TEST(AlertModes, VerificationWritesItsReport) {
    VerificationFixture f;
    EXPECT_EQ(f.verify(), 0);
    EXPECT_EQ(quorla::readWholeFile(f.report),
              "{\n  \"connected\": false,\n  \"error\": \"\",\n  \"readOnly\": true,\n  \"verified\": true\n}\n");
    ASSERT_EQ(f.backend.alertsCalls().size(), 1u);
    // With no stored key, the request still carries a 64-character device key.
    EXPECT_EQ(f.backend.alertsCalls().front().device.size(), 64u);
    // It only reads: a computer without a key asks with one for this run and keeps none.
    EXPECT_EQ(f.keyring->writes, 0);
    EXPECT_EQ(f.keyring->item(AlertsDeviceKey::service(), AlertsDeviceKey::kAccount), "");
    // Once a key is stored, verify sends that key instead of making one.
    const std::string kept(64, 'a');
    f.keyring->write(AlertsDeviceKey::service(), AlertsDeviceKey::kAccount, kept);
    EXPECT_EQ(f.verify(), 0);
    EXPECT_EQ(f.backend.alertsCalls().back().device, kept);

    // A link in the report's place is replaced; the file it led to stays as it was.
    const auto target = f.folder / "target.txt";
    quorla::test::writeFile(target, "kept");
    std::filesystem::remove(f.report);
    std::filesystem::create_symlink(target, f.report);
    EXPECT_EQ(f.verify(), 0);
    EXPECT_EQ(quorla::readWholeFile(target), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(f.report));
    EXPECT_EQ(f.written()["verified"], true);

    // A refusal is recorded in the report, and the status says so without a message.
    f.backend.planAlertsReply(Backend::PlannedReply{500, R"({"error":"request_failed"})"});
    // Standard error is captured to show the failed run prints nothing there; the failure shows
    // only in the status and the report.
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.verify(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(f.written(), (Json{{"connected", false},
                                 {"error", "Could not complete that request. Refresh and try again."},
                                 {"readOnly", true},
                                 {"verified", false}}));

    // A backend that does not answer in time.
    f.backend.planAlertsReply(std::nullopt);
    // With the backend stalled, the 2-second limit makes verify give up and write a failed report;
    // release() then lifts the stall.
    f.backend.stallAlerts();
    EXPECT_EQ(f.verify(std::chrono::seconds(2)), 1);
    EXPECT_EQ(f.written()["verified"], false);
    EXPECT_EQ(f.written()["readOnly"], true);
    f.backend.release();

    // A report path whose folder does not exist makes verify throw DataError instead of returning
    // 1.
    f.report = f.folder / "missing" / "report.json";
    EXPECT_THROW(f.verify(), quorla::DataError);
}

} // namespace
} // namespace orvanel
