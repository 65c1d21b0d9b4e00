#include "Alerts/AlertsSheet.hpp"

#include "Widgets/Palette.hpp"

#include "Acquisition/ZervClient.hpp"

#include <QPainter>

namespace orvanel {

AlertsSheet::AlertsSheet(std::shared_ptr<quorla::ZervClient> client, QWidget* parent)
    : QDialog(parent), client_(std::move(client)) {
    setWindowTitle(QStringLiteral("Alerts"));
    resize(560, 520);
}

// Colours resolve at paint time, so an open sheet follows an appearance change at once.
void AlertsSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
