#pragma once

#include <QObject>

namespace orvanel {

// What the end of a desktop session, `kill` and a closed terminal send (SIGTERM, SIGINT, SIGHUP), heard on the
// event loop: the handler only writes to a pipe that this object watches. A signal that the event loop has not
// taken within a few seconds (it does not run yet, or the main thread is held) ends the process as without a
// handler, once the kept background work (a backup, a history being saved) is written. A second signal, also
// one that comes while the quit waits for work to end and no event loop runs, ends the process at once. Either
// end first removes the files left unfinished (quorla::UnfinishedFile). Signals the process was started ignoring
// (under nohup) stay ignored.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from here on, for the rest of the process; needs no application object, so that it
    // can come before anything that may hang. False, after a warning, when they cannot be caught.
    static bool catchFromNowOn();

    // Hears the signals on the event loop, catching them first unless caught already.
    explicit QuitSignals(QObject* parent = nullptr);

signals:
    // The first signal came, and the event loop took it.
    void received();
};

} // namespace orvanel
