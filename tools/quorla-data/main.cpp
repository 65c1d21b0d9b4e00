// The scheduled daily refresh helper. The user's service manager starts it every 60 seconds:
//
//   quorla-data --database <history.sqlite> --universe <market-universe.json> --scheduled
//               [--yahoo-url <https address>] [--ca-file <certificates.pem>]
//
// Most starts find nothing due and end at once. A run that imports prints its outcome on standard
// output; a failure goes to standard error with exit status 1. --yahoo-url and --ca-file point the
// downloads at another chart endpoint (a mirror or a local stand-in) and the certificates it needs.
//
//   quorla-data --install [--data-dir <folder>] [--universe <market-universe.json>]
//
// copies this program and the universe into <folder>/bin (and the stablecoin catalog where that copy
// looks for its resources), saves the daily schedule (midnight in New York) and registers the job
// with the user's service manager.

#include "Acquisition/DailyRefreshRunner.hpp"
#include "Acquisition/DailyRefreshService.hpp"
#include "Acquisition/MarketUniverse.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/CurlHttpClient.hpp"
#include "Support/ResourceLocator.hpp"

#include <date/date.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <string>

using namespace quorla;

namespace {

constexpr const char* kUsage =
    "Usage: quorla-data --database <history.sqlite> --universe <market-universe.json> --scheduled\n"
    "                   [--yahoo-url <https address>] [--ca-file <certificates.pem>]\n"
    "       quorla-data --install [--data-dir <folder>] [--universe <market-universe.json>]\n";

struct Arguments {
    std::map<std::string, std::string> values;
    bool scheduled = false;
    bool install = false;

    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

Arguments parse(int argc, char** argv) {
    static const char* const kValued[] = {"--database", "--universe", "--yahoo-url", "--ca-file", "--data-dir"};
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--scheduled") {
            arguments.scheduled = true;
        } else if (word == "--install") {
            arguments.install = true;
        } else if (std::find(std::begin(kValued), std::end(kValued), word) != std::end(kValued) && i + 1 < argc) {
            arguments.values[word] = argv[++i];
        } else {
            throw DataError::invalid(kUsage);
        }
    }
    if (arguments.scheduled == arguments.install) throw DataError::invalid(kUsage);
    return arguments;
}

void runScheduled(const Arguments& arguments) {
    const auto database = arguments.value("--database");
    const auto universeFile = arguments.value("--universe");
    if (!database || !universeFile) throw DataError::invalid(kUsage);
    // The application's first start puts the database in place, built from the bundled and the older
    // histories; one made here first would stand in its way. Until then there is nothing to refresh.
    if (!std::filesystem::exists(*database)) return;

    HistoryStore store(*database);
    const auto universe = MarketUniverse::load(*universeFile);
    CurlHttpClient::Options options;
    if (const auto caFile = arguments.value("--ca-file")) options.caFile = *caFile;
    CurlHttpClient client(options);
    DailyRefreshRunner runner(store, client, ImportClock::system(),
                              arguments.value("--yahoo-url").value_or(std::string(YahooFinance::kBaseURL)));
    const auto summary = runner.run(universe, Date::now());
    if (!summary) return;
    const auto failed = summary->errors.size();
    const auto finished = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::cout << date::format("%FT%TZ", finished) << " " << summary->downloaded << " downloaded · " << summary->cached
              << " current · " << failed << " failed" << std::endl;
    for (const auto& error : summary->errors) std::cout << error << std::endl;
}

void install(const Arguments& arguments) {
    const std::filesystem::path directory = arguments.value("--data-dir").value_or(
        DailyRefreshService::defaultDirectory().string());
    std::filesystem::path universe;
    if (const auto given = arguments.value("--universe")) {
        universe = *given;
    } else if (const auto shipped = MarketUniverse::bundledURL()) {
        universe = *shipped;
    } else {
        throw DataError::invalid("No market-universe.json was found; name one with --universe.");
    }
    DailyRefreshSettings settings(true, std::string(ProductConfiguration::refreshTimeZone));
    settings.hour = static_cast<int>(ProductConfiguration::refreshHour);
    settings.minute = static_cast<int>(ProductConfiguration::refreshMinute);
    // The installed copy looks for its resources beside its own folder, and cannot run without this catalog.
    const auto catalog = ResourceLocator::find(StablecoinPolicy::kResourceName);
    if (!catalog) throw DataError::invalid("The stablecoin catalog was not found.");
    std::filesystem::create_directories(directory / "resources" / "core");
    writeFileAtomically(directory / "resources" / "core" / std::string(StablecoinPolicy::kResourceName),
                        readWholeFile(*catalog));

    SystemCommandRunner runner;
    const auto control = DailyRefreshService::platformControl(runner);
    DailyRefreshService::install(directory, std::filesystem::read_symlink("/proc/self/exe"), universe, settings,
                                 *control);
    std::cout << "The daily refresh runs from " << directory.string() << "." << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto arguments = parse(argc, argv);
        StablecoinPolicy::load();
        if (arguments.install) {
            install(arguments);
        } else {
            runScheduled(arguments);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
