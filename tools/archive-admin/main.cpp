// Publishes saved histories to the shared market-history archive, or restores the archive into a
// history database. Needs the backend project's secret key in SUPABASE_SECRET_KEY; the key is
// never printed.
//
//   archive-admin push --database <history.sqlite> [--project-url <https address>] [<asset id> ...]
//   archive-admin pull --database <history.sqlite> [--project-url <https address>]
//
// push publishes every saved asset, or only the ids given (for example "Indexes:SPX").

#include "Acquisition/SupabaseArchive.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/CurlHttpClient.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace quorla;

namespace {

// This text is also the error message for every malformed command line, and main prints it to
// standard error.
constexpr const char* kUsage =
    "Usage: archive-admin push --database <history.sqlite> [--project-url <https address>] [<asset id> ...]\n"
    "       archive-admin pull --database <history.sqlite> [--project-url <https address>]\n"
    "The backend's secret key is read from SUPABASE_SECRET_KEY.\n";

struct Options {
    std::string command;
    std::filesystem::path database;
    // The product's configured project is the default, which --project-url replaces.
    std::string projectURL{ProductConfiguration::supabaseProjectURL};
    std::vector<std::string> ids;
};

// The command must come first. Options and ids may then come in any order, and a repeated option
// keeps its last value. For example, "push --database h.sqlite Indexes:SPX" gives one id, while
// the same id after pull is refused, since only push takes ids.
Options parse(int argc, char** argv) {
    if (argc < 2) throw DataError::invalid(kUsage);
    Options options;
    options.command = argv[1];
    if (options.command != "push" && options.command != "pull") throw DataError::invalid(kUsage);
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--database" || word == "--project-url") {
            // An option given as the last word has no value and is refused.
            if (i + 1 >= argc) throw DataError::invalid("Missing value for " + word);
            const std::string value = argv[++i];
            if (word == "--database") {
                options.database = value;
            } else {
                options.projectURL = value;
            }
        } else if (options.command == "push" && !word.starts_with("--")) {
            options.ids.push_back(word);
        } else {
            throw DataError::invalid(kUsage);
        }
    }
    if (options.database.empty()) throw DataError::invalid(kUsage);
    return options;
}

std::vector<Asset> assetsToPublish(const HistoryStore& store, const std::vector<std::string>& ids) {
    // With no ids, every saved asset is published. Otherwise each id must exist, so one unknown id
    // stops the push before anything is published.
    if (ids.empty()) return store.allAssets();
    std::vector<Asset> assets;
    for (const auto& id : ids) {
        auto asset = store.asset(id);
        if (!asset) throw DataError::invalid("No saved asset " + id + ".");
        assets.push_back(std::move(*asset));
    }
    return assets;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto options = parse(argc, argv);
        StablecoinPolicy::load();
        // A missing key is passed on as an empty string.
        const char* key = std::getenv("SUPABASE_SECRET_KEY");
        const SupabaseArchive archive(options.projectURL, key ? key : "", CurlHttpClient::shared());
        const auto print = [](const std::string& line) { std::cout << line << std::endl; };
        if (options.command == "push") {
            // push only reads the store, which is held const, while pull writes into its store,
            // which is opened without the second argument.
            const HistoryStore store(options.database, true);
            archive.push(assetsToPublish(store, options.ids), print);
        } else {
            HistoryStore store(options.database);
            archive.pull(store, print);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
