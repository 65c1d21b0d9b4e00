/*
 * Builds the table of command-line modes that the entry point dispatches on: one dedicated slot
 * for alert diagnostics and a map from flag to handler for the rest.
 */
#include "CommandLine/ImageModes.hpp"
#include "CommandLine/ModeApplication.hpp"
#include "CommandLine/OrvanelEntry.hpp"
#include "CommandLine/ScreenPreview.hpp"
#include "CommandLine/VerificationReports.hpp"

#include "Acquisition/ZervClient.hpp"

#include "Alerts/AlertsDiagnostics.hpp"

namespace orvanel::OrvanelEntry {

// Each command-line mode adds itself here under its flag; a flag without a mode starts the application.
Modes availableModes() {
    using namespace std::chrono_literals;
    Modes modes;
    // Diagnostics receive a factory rather than an application, so one is made only when asked
    // for, as offscreen widgets or events only. It is returned type-erased as shared_ptr<void>, so
    // the caller keeps it alive without knowing ModeApplication.
    modes.alertDiagnostics = [](const Arguments& arguments) {
        return AlertsDiagnostics::runIfRequested(arguments, [](bool widgets) -> std::shared_ptr<void> {
            return std::make_shared<ModeApplication>(widgets ? ModeApplication::Kind::offscreenWidgets
                                                             : ModeApplication::Kind::events);
        });
    };
    modes.byFlag["--render-content-card"] = ImageModes::contentCard;
    // Wrapped in a lambda to bind the product client and a duration of 1800 seconds, which the
    // flag handler's signature has no room for.
    modes.byFlag["--verify-shared-sync"] = [](const Arguments& arguments, const std::optional<std::string>& output) {
        VerificationReports::sharedSync(arguments, output, quorla::ZervClient::forProduct(), 1800s);
    };
    modes.byFlag["--verify-pattern-coverage"] = VerificationReports::patternCoverage;
    modes.byFlag["--verify-cache-startup"] = VerificationReports::cacheStartup;
    modes.byFlag["--render-screen-preview"] = ScreenPreview::render;
    modes.byFlag["--render-chart-preview"] = ImageModes::chartPreview;
    return modes;
}

} // namespace orvanel::OrvanelEntry
