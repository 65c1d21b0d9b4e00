/*
 * Names each application decoder as a fuzz target. Every entry feeds the raw input to one parser
 * and the checks that follow it, inside refusedOrDecoded, so that the input is either refused or
 * decoded. appFuzzTargets returns the one static list that the kept-input test replays.
 */
#include "App/Decoders/AppFuzzTargets.hpp"

#include "Models/AlertsStatus.hpp"
#include "Models/Link.hpp"
#include "Models/SharedHistorySync.hpp"
#include "Shell/UpdateFeed.hpp"

namespace orvanel::test {
namespace {

using quorla::Json;
using quorla::test::FuzzTarget;
using quorla::test::refusedOrDecoded;

// The batch a download list must answer; the kept seed answers it, so checking gets past the counts.
std::vector<quorla::SharedAssetRevision> requestedBatch() {
    // Two requests, with 64-character revisions and sizes of 120 and 240 bytes.
    std::vector<quorla::SharedAssetRevision> batch(2);
    batch[0].assetID = "Stocks:AAPL";
    batch[0].revision = std::string(64, 'a');
    batch[0].bytes = 120;
    batch[1].assetID = "Crypto:BTC";
    batch[1].revision = std::string(64, 'b');
    batch[1].bytes = 240;
    return batch;
}

const std::vector<FuzzTarget> kTargets = {
    {"sync-manifest",
     [](std::string_view input) { refusedOrDecoded([&] { Json::parse(input).get<Manifest>().check(); }); }},
    {"sync-download-list",
     [](std::string_view input) {
         // Built once, on first use, and shared by every later input.
         static const auto batch = requestedBatch();
         refusedOrDecoded([&] { Json::parse(input).get<DownloadList>().check(batch); });
     }},
    {"update-feed",
     [](std::string_view input) {
         // These two comparisons run outside refusedOrDecoded, on the raw text in either argument
         // position.
         isNewerVersion(input, "0.1.0");
         isNewerVersion("0.1.0", input);
         refusedOrDecoded([&] { isNewerVersion(parseUpdateFeed(input).version, "0.1.0"); });
     }},
    {"alerts-status",
     [](std::string_view input) {
         refusedOrDecoded([&] {
             const auto status = Json::parse(input).get<AlertsStatus>();
             // Preferences are only validated when the reply carries them.
             if (status.preferences) status.preferences->isValid();
         });
     }},
    {"alerts-link", [](std::string_view input) { refusedOrDecoded([&] { Json::parse(input).get<Link>(); }); }},
};

} // namespace

const std::vector<FuzzTarget>& appFuzzTargets() { return kTargets; }

} // namespace orvanel::test
