#pragma once

#include "Models/Screen.hpp"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <vector>

namespace orvanel {

class AppModel;
class ChoiceButton;

namespace SidebarRows {
inline constexpr std::array kWorkspace{Screen::pattern,  Screen::chartPatterns, Screen::volatility,
                                       Screen::strength, Screen::onchain,       Screen::confluence};
inline constexpr std::array kLibrary{Screen::library, Screen::methodology};
// The symbol image of a screen's row.
QString symbolName(Screen screen);
// The screen to show after the watchlist row flipped the filter: the screens that list no assets
// give way to Pattern Match.
Screen screenAfterWatchlistToggle(Screen current);
} // namespace SidebarRows

// The pill that tells what the workspace holds.
struct WorkspacePill {
    QString symbol;
    QString title;
    QString count;
    QString help;
};
WorkspacePill workspacePill(bool demoMode, std::size_t assetCount);

// "v" and the version, "vdev" when the build names none.
QString versionLineText(const QString& version);

// The left column: brand, workspace pill, the screens, watchlist, alerts, appearance and version.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(AppModel& model, QWidget* parent = nullptr);

    // 196 points, or wider when the system font needs it: every screen title shows whole in both weights.
    static int preferredWidth();

    // For tests: the rows in the order shown (the six Workspace screens, then the two Library ones).
    const std::vector<ChoiceButton*>& screenRows() const { return screenRows_; }
    ChoiceButton* watchlistRow() const { return watchlistRow_; }
    QAbstractButton* alertsRow() const { return alertsRow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    std::vector<ChoiceButton*> screenRows_;
    ChoiceButton* watchlistRow_;
    QAbstractButton* alertsRow_;
    QWidget* pill_;
};

} // namespace orvanel
