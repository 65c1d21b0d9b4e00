#include "Alerts/AlertsDiagnostics.hpp"

#include "Alerts/AlertsView.hpp"
#include "Models/APIKeyStore.hpp"
#include "Models/AlertsModel.hpp"
#include "Models/RunLoop.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/StandardPalette.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Acquisition/ZervNetworkError.hpp"
#include "Store/DataError.hpp"
#include "Support/Json.hpp"

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <memory>

namespace orvanel::AlertsDiagnostics {

namespace {

using std::chrono::milliseconds;

void pumpFor(milliseconds duration) {
    RunLoop::waitUntil([] { return false; }, duration, duration);
}

bool present(const std::vector<std::string>& arguments, const char* flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, const char* flag) {
    const auto match = std::find(arguments.begin(), arguments.end(), flag);
    if (match == arguments.end() || std::next(match) == arguments.end()) return std::nullopt;
    return *std::next(match);
}

AlertsModel::OpenURL neverOpens() {
    return [](const QUrl&) { return false; };
}

} // namespace

AlertsRequest previewBackend(bool connected) {
    return [connected](const std::string& function, const quorla::Json& body, quorla::CancellationToken) -> std::string {
        const auto action = body.find("action");
        if (function != AlertsModel::kFunction || action == body.end() || *action != "status")
            throw quorla::ZervNetworkError::invalidResponse();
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
    QObject::connect(&alerts, &AlertsModel::operationFinished, [&finished] { finished = true; });
    alerts.refresh();
    while (!finished) pumpFor(milliseconds(10));

    const AppearanceState::ScopedOverride appearance(dark);
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(standardPalette(dark));
    QImage image;
    {
        AlertsView view(alerts);
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.setGeometry(QRect(QPoint(0, 0), AlertsView::kSize));
        view.show();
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
    RunLoop::waitUntil([&finished] { return finished; }, milliseconds(50), limit);

    const bool verified = finished && alerts.verified();
    const quorla::Json contents{{"connected", alerts.connected()},
                                {"error", alerts.error().value_or("")},
                                {"readOnly", true},
                                {"verified", verified}};
    std::ofstream file(report, std::ios::binary | std::ios::trunc);
    file << contents.dump(2) << '\n';
    file.close();
    if (!file) throw quorla::DataError::invalid("Could not write the alerts report to " + report.string() + ".");
    return verified ? 0 : 1;
}

std::optional<int> runIfRequested(const std::vector<std::string>& arguments, const MakeApplication& makeApplication) {
    if (present(arguments, kVerifyFlag)) {
        const auto report = valueAfter(arguments, kVerifyFlag);
        if (!report) throw quorla::DataError::invalid("Specify report.json after --verify-native-alerts");
        const auto application = makeApplication(false);
        return verify(*report,
                      alertsBackend(quorla::ZervClient::forProduct(),
                                    std::make_shared<AlertsDeviceKey>(std::make_shared<SystemKeyring>())),
                      kVerificationLimit);
    }
    if (present(arguments, kPreviewFlag)) {
        const auto output = valueAfter(arguments, kPreviewFlag);
        if (!output) throw quorla::DataError::invalid("Specify output.png after --render-alerts-preview");
        const auto application = makeApplication(true);
        QImage image;
        try {
            image = renderPreview(present(arguments, "--connected"), present(arguments, "--dark"));
        } catch (...) {
        }
        if (image.isNull() || !image.save(QString::fromStdString(*output), "PNG"))
            throw quorla::DataError::invalid("Alerts preview failed.");
        return 0;
    }
    return std::nullopt;
}

} // namespace orvanel::AlertsDiagnostics
