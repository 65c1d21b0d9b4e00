/*
 * Forces grouping on, even where the caller's locale turned it off.
 */
#include "Widgets/PriceText.hpp"

namespace orvanel {

QString priceText(double value, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    // For example, 0.5 gives "0.5000" and 1234.5 gives "1,234.50" in an English locale.
    return grouped.toString(value, 'f', value < 1 ? 4 : 2);
}

} // namespace orvanel
