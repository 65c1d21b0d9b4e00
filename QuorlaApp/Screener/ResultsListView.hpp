#pragma once

#include <QListView>

namespace orvanel {

// The results rows as the keyboard moves through them: the arrow keys, Page Up, Page Down, Home and End
// move the current row, and each move is reported so that the selection follows it.
class ResultsListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void rowMoved(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvanel
