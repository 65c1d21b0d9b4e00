/*
 * One styling routine serves both the factory and list views of other types, so every list built
 * either way gets the same frameless, unselectable look.
 */
#include "Widgets/PlainListView.hpp"

namespace orvanel {

QListView* plainListView(QAbstractItemModel* model, QAbstractItemDelegate* delegate, QWidget* parent) {
    auto* list = new QListView(parent);
    makePlainList(*list, model, delegate);
    return list;
}

void makePlainList(QListView& list, QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
    list.setModel(model);
    list.setItemDelegate(delegate);
    list.setFrameShape(QFrame::NoFrame);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    // Uniform sizes let the view measure one row and reuse its height for all rows, which only
    // suits delegates that paint rows of one height.
    list.setUniformItemSizes(true);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without autofill the viewport paints no background of its own, so the window shows behind
    // the rows.
    list.viewport()->setAutoFillBackground(false);
}

} // namespace orvanel
