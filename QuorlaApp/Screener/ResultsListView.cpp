/*
 * After the base list handles a key, emits rowMoved with the new current row when the key changed
 * it.
 */
#include "Screener/ResultsListView.hpp"

namespace orvanel {

void ResultsListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before) emit rowMoved(after.row());
}

} // namespace orvanel
