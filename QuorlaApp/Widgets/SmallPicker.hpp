#pragma once

#include <QComboBox>
#include <QStringList>

namespace orvanel {

// A pop-up picker in the small control size: 11-point items, a fixed width and a help text.
QComboBox* smallPicker(const QStringList& items, int width, const QString& help, QWidget* parent);

} // namespace orvanel
