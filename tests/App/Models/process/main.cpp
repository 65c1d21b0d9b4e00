// One start-up of the application model in a process of its own, for the start-up tests that kill one
// part way or run two at once:
//
//   model-start-up <data folder> <older folder> [<seed database>]
//
// Once start-up has finished and the first screen is done it prints "saved <id> <bars>" for every saved
// history it loaded, "watchlist <id>" for every star it shows, then "error <text>" when it reported one.

#include "Models/AppModel.hpp"

#include "App/EventLoop.hpp"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "Usage: model-start-up <data folder> <older folder> [<seed database>]" << std::endl;
        return 2;
    }
    QCoreApplication application(argc, argv);
    orvanel::AppModelEnvironment environment;
    environment.locations.storage = argv[1];
    environment.locations.legacy = argv[2];
    if (argc == 4) environment.seedDatabase = argv[3];
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    orvanel::AppModel model(environment);
    if (!orvanel::test::processEventsUntil([&] { return model.startupFinished() && !model.busy(); }, 60000)) return 3;
    for (const auto& asset : model.savedAssets()) std::cout << "saved " << asset.id() << " " << asset.bars.size() << "\n";
    for (const auto& id : model.watchlist()) std::cout << "watchlist " << id << "\n";
    if (model.error()) std::cout << "error " << *model.error() << "\n";
    return 0;
}
