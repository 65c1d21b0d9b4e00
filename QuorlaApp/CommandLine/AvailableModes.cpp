#include "CommandLine/OrvanelEntry.hpp"

namespace orvanel::OrvanelEntry {

// Each command-line mode adds itself here under its flag; a flag without a mode starts the application.
Modes availableModes() { return {}; }

} // namespace orvanel::OrvanelEntry
