#pragma once

#include <QObject>

namespace orvanel {

// What the end of a desktop session, `kill` and a closed terminal send (SIGTERM, SIGINT, SIGHUP), heard on the
// event loop: the handler only writes to a pipe that this object watches. A second signal, also one that comes
// while the quit waits for work to end and no event loop runs, ends the process at once, as without a handler,
// after removing the files left unfinished (quorla::UnfinishedFile). Signals the process was started ignoring
// (under nohup) stay ignored.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from here on, for the rest of the process.
    explicit QuitSignals(QObject* parent = nullptr);

signals:
    // The first signal came.
    void received();
};

} // namespace orvanel
