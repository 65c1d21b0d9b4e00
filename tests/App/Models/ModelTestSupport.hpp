#pragma once

#include "Models/AppModel.hpp"
#include "Models/FileChooser.hpp"

#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "support/TestSupport.hpp"

#include "App/EventLoop.hpp"

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

namespace orvanel::test {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "orvanel-model-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    application();
    return processEventsUntil(condition, milliseconds);
}

// A short daily history of closes starting on a given day.
inline quorla::Asset makeAsset(quorla::AssetClass category, std::string symbol, std::vector<double> closes,
                               const char* firstDay = "2024-01-01", bool demo = false) {
    std::vector<quorla::PriceBar> bars;
    const auto start = quorla::Dates::dayNumber(*quorla::Dates::parse(firstDay));
    for (std::size_t i = 0; i < closes.size(); ++i)
        bars.push_back({quorla::Dates::fromDayNumber(start + static_cast<std::int64_t>(i)), closes[i]});
    return quorla::Asset(symbol, symbol + " name", category, "USD", std::move(bars), demo ? "Demo" : "Test CSV",
                         "close", demo);
}

// An environment over root's "data" and "legacy" folders, with a tiny demo workspace and no seed.
inline AppModelEnvironment testEnvironment(const std::filesystem::path& root) {
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.makeDemoAssets = [] {
        return std::vector<quorla::Asset>{makeAsset(quorla::AssetClass::stocks, "DEMO", {1, 2, 3}, "2024-01-01", true)};
    };
    environment.schedulerDisabled = false;
    environment.watcherInterval = std::chrono::milliseconds(50);
    return environment;
}

inline AppModelEnvironment testEnvironment(const quorla::test::TempDir& root) { return testEnvironment(root.path()); }

// Builds a database file holding the given assets.
inline void writeDatabase(const std::filesystem::path& file, const std::vector<quorla::Asset>& assets) {
    quorla::HistoryStore store(file, false);
    for (const auto& asset : assets) store.replace(asset, false);
}

// Open and save panels that answer with a prepared path, or cancel when it is empty.
class FakeChooser : public FileChooser {
public:
    std::optional<std::filesystem::path> next;
    std::string lastMessage;
    std::string lastDefaultName;
    std::optional<std::filesystem::path> chooseOpenFile(const std::string& message,
                                                        const std::vector<std::string>&) override {
        lastMessage = message;
        return next;
    }
    std::optional<std::filesystem::path> chooseSaveFile(const std::string& defaultName,
                                                        const std::vector<std::string>&) override {
        lastDefaultName = defaultName;
        return next;
    }
};

} // namespace orvanel::test
