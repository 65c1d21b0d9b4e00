#pragma once

#include "Models/AlertsDeviceKey.hpp"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::AlertsDiagnostics {

inline constexpr const char* kVerifyFlag = "--verify-native-alerts";
inline constexpr const char* kPreviewFlag = "--render-alerts-preview";
inline constexpr std::chrono::seconds kVerificationLimit{120};

// What a mode runs on: the entry's application for events only, or for widgets drawn offscreen.
// It lives as long as the value returned.
using MakeApplication = std::function<std::shared_ptr<void>(bool widgets)>;

// Runs the alert verification or the alerts preview when the arguments ask for one (verification first)
// and returns the process's exit status; nothing when neither flag is followed by its file. An unwritable
// report and a failed preview throw DataError with the message to print.
std::optional<int> runIfRequested(const std::vector<std::string>& arguments, const MakeApplication& makeApplication);

// Loads the alert status through `request` within `limit` and writes the report
// {"connected", "error", "readOnly", "verified"}. Returns 0 when the status was verified, 1 when the
// report records a failure; throws DataError when the report cannot be written.
int verify(const std::filesystem::path& report, AlertsRequest request, std::chrono::milliseconds limit);

// The verification's calls to the backend: this computer's key when the keyring keeps one, else a key
// for this run that is never stored, since the verification only reads.
AlertsRequest verificationBackend(std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<SecretStore> keyring);

// A backend that knows only the status action: connected with preferences 80 / 3 / Both / Stocks and
// Crypto, or not connected without preferences.
AlertsRequest previewBackend(bool connected);

// The alerts window over the preview backend, 650 × 750, in the light or dark appearance.
QImage renderPreview(bool connected, bool dark);

} // namespace orvanel::AlertsDiagnostics
