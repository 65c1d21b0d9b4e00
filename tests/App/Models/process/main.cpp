// One start-up of the application model in a process of its own, for the start-up tests that kill one
// part way, run two at once or run one as another user:
//
//   model-start-up <data folder> <older folder> [<seed database>]
//
// Once start-up has finished and the first screen is done it prints "saved <id> <bars>" for every saved
// history it loaded, "watchlist <id>" for every star it shows, then "error <text>" when it reported one. With
// ORVANEL_START_UP_BACKUP naming a file, it then prints "daily <daily-refresh status>", asks for a backup there as
// "Back up database" does and prints "backup <status>" or "backup error <text>". With ORVANEL_START_UP_USER naming
// a user id, a process started by root runs as that user and the group of the same id, so that file permissions
// hold for it.

#include "Models/AppModel.hpp"

#include "Acquisition/MarketUniverse.hpp"
#include "Store/StablecoinPolicy.hpp"

#include "App/EventLoop.hpp"
#include "App/PreparedChooser.hpp"
#include "support/RunAsUser.hpp"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "Usage: model-start-up <data folder> <older folder> [<seed database>]" << std::endl;
        return 2;
    }
    // Read while the build tree can be: the user this may run as need not reach it.
    quorla::StablecoinPolicy::loadOrExit();
    quorla::MarketUniverse::bundled();
    if (const char* user = std::getenv("ORVANEL_START_UP_USER"); user && ::geteuid() == 0 && !quorla::test::runAsUser(user)) {
        std::cerr << "Cannot run as user " << user << std::endl;
        return 4;
    }
    QCoreApplication application(argc, argv);
    orvanel::test::PreparedChooser chooser;
    orvanel::AppModelEnvironment environment;
    environment.locations.storage = argv[1];
    environment.locations.legacy = argv[2];
    if (argc == 4) environment.seedDatabase = argv[3];
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    environment.fileChooser = &chooser;
    orvanel::AppModel model(environment);
    if (!orvanel::test::processEventsUntil([&] { return model.startupFinished() && !model.busy(); }, 60000)) return 3;
    for (const auto& asset : model.savedAssets()) std::cout << "saved " << asset.id() << " " << asset.bars.size() << "\n";
    for (const auto& id : model.watchlist()) std::cout << "watchlist " << id << "\n";
    if (model.error()) std::cout << "error " << *model.error() << "\n";

    const char* backup = std::getenv("ORVANEL_START_UP_BACKUP");
    if (!backup) return 0;
    std::cout << "daily " << model.dailyStatus() << "\n";
    model.setError(std::nullopt);
    chooser.nextSave = backup;
    model.exportDatabase();
    if (!orvanel::test::processEventsUntil(
            [&] { return model.error() || model.status().starts_with("Database backup saved"); }, 60000))
        return 3;
    std::cout << "backup " << (model.error() ? "error " + *model.error() : model.status()) << "\n";
    return 0;
}
