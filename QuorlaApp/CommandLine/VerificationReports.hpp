#pragma once

#include "CommandLine/OrvanelEntry.hpp"

#include <memory>

namespace quorla {
class ZervClient;
}

namespace orvanel::VerificationReports {

// --verify-shared-sync <report.json>: one shared sync in an isolated data directory, then its data state.
void sharedSync(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output,
                std::shared_ptr<quorla::ZervClient> client, std::chrono::milliseconds limit);
// --verify-pattern-coverage <coverage.json> --database <history.sqlite>: a five-path chart for every asset
// at every look-back and forecast.
void patternCoverage(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);
// --verify-cache-startup <report.json>: the start-up loaded saved history, screened it and paused the
// local daily importer; the screen-results CSV lands beside the report.
void cacheStartup(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

} // namespace orvanel::VerificationReports
