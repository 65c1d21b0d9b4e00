#pragma once

#include <QLocale>
#include <QString>

namespace orvanel {

// A price in the user's locale: 4 fraction digits below 1, else 2, with grouping.
QString priceText(double value, const QLocale& locale = QLocale());

} // namespace orvanel
