#pragma once

#include "Models/Screen.hpp"

#include <QString>

namespace orvanel {

// What the header row shows for one state of the model; the widget only lays it out.
struct ScreenHeaderState {
    QString title;
    QString tagline;
    bool showDemoBadge = false;
    bool showUpdate = false;
    bool updateEnabled = true;
    QString updateLabel;
    bool showExportAndRun = false;
    bool exportEnabled = false;
    bool runEnabled = false;
    bool runBusy = false;
    QString runLabel;

    static ScreenHeaderState make(Screen screen, bool demoMode, bool sharedSyncing, bool busy, bool filteredEmpty,
                                  bool hasRefreshData);
};

QString screenTagline(Screen screen);

} // namespace orvanel
