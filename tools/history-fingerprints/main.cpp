// Computes the fingerprints of every history in a seed database and writes the resource
// bundled-history-fingerprints.json, with the very encoder the store's ownership check uses.
//
//   history-fingerprints --seed <seed-history.sqlite> --output <bundled-history-fingerprints.json>

#include "Store/BundledHistoryIdentity.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/AtomicFile.hpp"

#include <filesystem>
#include <iostream>
#include <string>

using namespace quorla;

namespace {

struct Options {
    std::filesystem::path seed;
    std::filesystem::path output;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) throw DataError::invalid("Missing value for " + flag);
        const std::string value = argv[++i];
        if (flag == "--seed") options.seed = value;
        else if (flag == "--output") options.output = value;
        else throw DataError::invalid("Unknown option " + flag);
    }
    if (options.seed.empty() || options.output.empty())
        throw DataError::invalid("Usage: history-fingerprints --seed <seed-history.sqlite> --output <file>");
    return options;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto options = parse(argc, argv);
        if (!std::filesystem::is_regular_file(options.seed))
            throw DataError::invalid("No seed database at " + options.seed.string());
        // The histories exactly as the store reads them, which is what the check fingerprints.
        const HistoryStore seed(options.seed, true);
        const auto assets = seed.allAssets();
        const auto fingerprints = BundledHistoryIdentity::fingerprintsOf(assets);
        // Whole or not at all: a failed run never leaves half a resource.
        writeFileAtomically(options.output, Json(fingerprints).dump(2) + "\n");
        std::cout << "Wrote " << fingerprints.size() << " fingerprints to " << options.output.string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
