/*
 * Turns the model's screen and status flags into a ScreenHeaderState value, with one fixed tagline
 * for each screen. The function reads no widgets, so the header's rules can be checked without
 * building the header.
 */
#include "Screener/ScreenHeaderState.hpp"

namespace orvanel {

QString screenTagline(Screen screen) {
    switch (screen) {
    case Screen::onchain: return QStringLiteral("Discover low-cap coins. Explore price action, liquidity and chart patterns.");
    case Screen::confluence: return QString::fromUtf8("See where signals align\u2014and where they disagree.");
    case Screen::pattern: return QStringLiteral("Find familiar patterns. Explore what followed.");
    case Screen::chartPatterns: return QStringLiteral("Recognize formations. Follow their breakouts.");
    case Screen::volatility: return QStringLiteral("Find quiet markets with room to move.");
    case Screen::strength: return QStringLiteral("Follow the leaders. Identify the laggards.");
    case Screen::library: return QStringLiteral("Your universe, with every source accounted for.");
    case Screen::methodology: return QStringLiteral("Understand the numbers behind each signal.");
    }
    // Reached only for a Screen value outside the listed cases, which gets an empty tagline.
    return {};
}

ScreenHeaderState ScreenHeaderState::make(Screen screen, bool demoMode, bool sharedSyncing, bool busy,
                                          bool filteredEmpty, bool hasRefreshData) {
    ScreenHeaderState state;
    const auto title = rawValue(screen);
    // The title is built from the screen's raw value with its explicit length, so it does not
    // depend on a terminating null.
    state.title = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    state.tagline = screenTagline(screen);
    state.showDemoBadge = demoMode;
    // The onchain screen never shows Update data, even when a refresh callback exists.
    state.showUpdate = hasRefreshData && screen != Screen::onchain;
    state.updateEnabled = !sharedSyncing;
    state.updateLabel = sharedSyncing ? QString::fromUtf8("Updating data\u2026") : QStringLiteral("Update data");
    // Export and Run appear only on screens other than onchain, confluence and chartPatterns. For
    // example, pattern shows both buttons and confluence shows neither.
    state.showExportAndRun =
        screen != Screen::onchain && screen != Screen::confluence && screen != Screen::chartPatterns;
    // Export also needs rows to export. With busy false and an empty filtered list, Run is enabled
    // but Export is not.
    state.exportEnabled = !busy && !filteredEmpty;
    state.runEnabled = !busy;
    state.runBusy = busy;
    state.runLabel = busy ? QStringLiteral("Scanning") : QStringLiteral("Run screen");
    return state;
}

} // namespace orvanel
