/*
 * Creates a combo box under the given parent with the items, a fixed width, a tooltip and an
 * 11-pixel font.
 */
#include "Widgets/SmallPicker.hpp"

namespace orvanel {

QComboBox* smallPicker(const QStringList& items, int width, const QString& help, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->addItems(items);
    picker->setFixedWidth(width);
    picker->setToolTip(help);
    QFont font = picker->font();
    font.setPixelSize(11);
    picker->setFont(font);
    return picker;
}

} // namespace orvanel
