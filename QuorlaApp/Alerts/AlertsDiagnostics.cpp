/*
 * Runs two command-line modes without the main window: a verification that loads the alert status
 * from the real backend and writes a JSON report, and a preview that draws the alerts window over
 * a canned backend and writes it as a PNG. runIfRequested picks the mode from the arguments,
 * creates the application the mode needs and keeps it alive for the whole run. Both modes drive an
 * AlertsModel through refresh() and wait for operationFinished before reading it. The verification
 * result becomes the exit status, and failures that leave no report or image become DataError.
 */
#include "Alerts/AlertsDiagnostics.hpp"

#include "Alerts/AlertsView.hpp"
#include "Models/APIKeyStore.hpp"
#include "Models/AlertsModel.hpp"
#include "Models/RunLoop.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PngFile.hpp"
#include "Widgets/StandardPalette.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Acquisition/ZervNetworkError.hpp"
#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/Json.hpp"

#include <QApplication>

#include <algorithm>
#include <memory>

namespace orvanel::AlertsDiagnostics {

namespace {

using std::chrono::milliseconds;

void pumpFor(milliseconds duration) {
    // The predicate never holds, so this processes events for the whole duration and then returns.
    RunLoop::waitUntil([] { return false; }, duration, duration);
}

bool present(const std::vector<std::string>& arguments, const char* flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// The file after a flag; a value that begins with "--" is the next flag, so the flag has no file.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, const char* flag) {
    // Example: for ["--render-alerts-preview", "--dark"] the value starts with "--", so nothing is
    // returned and the mode is not selected.
    const auto match = std::find(arguments.begin(), arguments.end(), flag);
    if (match == arguments.end() || std::next(match) == arguments.end() || std::next(match)->starts_with("--"))
        return std::nullopt;
    return *std::next(match);
}

AlertsModel::OpenURL neverOpens() {
    // No mode may leave the process through a link, so every open request reports failure.
    return [](const QUrl&) { return false; };
}

} // namespace

AlertsRequest previewBackend(bool connected) {
    return [connected](const std::string& function, const quorla::Json& body, quorla::CancellationToken) -> std::string {
        const auto action = body.find("action");
        // Any other function or action fails as an invalid response, so only refresh() can succeed
        // against this backend.
        if (function != AlertsModel::kFunction || action == body.end() || *action != "status")
            throw quorla::ZervNetworkError::invalidResponse();
        // A null preferences value stands for the not-connected case.
        quorla::Json preferences = nullptr;
        if (connected)
            preferences = {{"minQuality", 80}, {"dailyLimit", 3}, {"direction", "Both"}, {"categories", {"Stocks", "Crypto"}}};
        return quorla::Json{{"connected", connected}, {"enabled", true}, {"paused", false}, {"preferences", preferences}}
            .dump();
    };
}

QImage renderPreview(bool connected, bool dark) {
    AlertsModel alerts(previewBackend(connected), neverOpens());
    bool finished = false;
    // Set by the first finish of the refresh; the render loop below waits on it without a time
    // limit.
    QObject::connect(&alerts, &AlertsModel::operationFinished, [&finished] { finished = true; });
    alerts.refresh();
    while (!finished) pumpFor(milliseconds(10));

    // The appearance override and the palette must both be in place before the view is built so it
    // is styled once in the chosen appearance.
    const AppearanceState::ScopedOverride appearance(dark);
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(standardPalette(dark));
    QImage image;
    {
        // Scoped so the view is destroyed before the earlier palette is restored.
        AlertsView view(alerts);
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.setGeometry(QRect(QPoint(0, 0), AlertsView::kSize));
        view.show();
        // Gives layout and painting time to settle before the grab.
        pumpFor(milliseconds(300));
        image = view.grab(QRect(QPoint(0, 0), AlertsView::kSize)).toImage();
    }
    QApplication::setPalette(previous);
    return image;
}

int verify(const std::filesystem::path& report, AlertsRequest request, milliseconds limit) {
    AlertsModel alerts(std::move(request), neverOpens());
    bool finished = false;
    QObject::connect(&alerts, &AlertsModel::operationFinished, [&finished] { finished = true; });
    alerts.refresh();
    // The wait ends at the first finish or at limit; a timeout leaves finished false.
    RunLoop::waitUntil([&finished] { return finished; }, milliseconds(50), limit);

    // Unverified unless the refresh finished in time and the model accepted the status.
    const bool verified = finished && alerts.verified();
    const quorla::Json contents{{"connected", alerts.connected()},
                                {"error", alerts.error().value_or("")},
                                {"readOnly", true},
                                {"verified", verified}};
    try {
        quorla::writeFileAtomically(report, contents.dump(2) + '\n');
    } catch (const std::filesystem::filesystem_error&) {
        // Only filesystem errors are converted; other exceptions from the write pass through.
        throw quorla::DataError::invalid("Could not write the alerts report to " + report.string() + ".");
    }
    return verified ? 0 : 1;
}

AlertsRequest verificationBackend(std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<SecretStore> keyring) {
    return alertsBackend(std::move(client),
                         std::make_shared<AlertsDeviceKey>(std::move(keyring), AlertsDeviceKey::NewKey::forThisRun));
}

namespace {

// Before the mode opens anything: what it opens could take the number of a descriptor named as its output.
void requireOpenIfDescriptor(const std::string& output) {
    if (const auto fd = quorla::closedOwnDescriptor(output))
        throw quorla::DataError::invalid("The output file \u201c" + output + "\u201d is descriptor " +
                                         std::to_string(*fd) + ", which is not open.");
}

} // namespace

std::optional<int> runIfRequested(const std::vector<std::string>& arguments, const MakeApplication& makeApplication) {
    // A flag without its file selects nothing: the other modes, or the application, are tried next.
    if (const auto report = valueAfter(arguments, kVerifyFlag)) {
        requireOpenIfDescriptor(*report);
        // Held only to keep the events-only application alive while verify runs.
        const auto application = makeApplication(false);
        return verify(*report, verificationBackend(quorla::ZervClient::forProduct(), std::make_shared<SystemKeyring>()),
                      kVerificationLimit);
    }
    if (const auto output = valueAfter(arguments, kPreviewFlag)) {
        requireOpenIfDescriptor(*output);
        // Widgets are needed here, since the preview draws the window offscreen.
        const auto application = makeApplication(true);
        try {
            const auto png = PngFile::encode(renderPreview(present(arguments, "--connected"), present(arguments, "--dark")));
            if (!png.isEmpty()) {
                PngFile::write(*output, png);
                return 0;
            }
        } catch (...) {
        }
        throw quorla::DataError::invalid("Alerts preview failed.");
    }
    return std::nullopt;
}

} // namespace orvanel::AlertsDiagnostics
