#include "CommandLine/OrvanelEntry.hpp"

#include "Alerts/AlertsDiagnostics.hpp"

namespace orvanel::OrvanelEntry {

// Each command-line mode adds itself here under its flag; a flag without a mode starts the application.
Modes availableModes() {
    Modes modes;
    modes.alertDiagnostics = [](const Arguments& arguments) { return AlertsDiagnostics::runIfRequested(arguments); };
    return modes;
}

} // namespace orvanel::OrvanelEntry
