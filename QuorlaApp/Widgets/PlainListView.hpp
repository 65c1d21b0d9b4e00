#pragma once

#include <QListView>

namespace orvanel {

// A frameless list of painted rows: no selection of its own, rows of one height, a vertical scroll bar
// always shown and the window's background behind the rows.
QListView* plainListView(QAbstractItemModel* model, QAbstractItemDelegate* delegate, QWidget* parent);

// Gives a list view of another type the same look.
void makePlainList(QListView& list, QAbstractItemModel* model, QAbstractItemDelegate* delegate);

} // namespace orvanel
