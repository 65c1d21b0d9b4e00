#include "Widgets/ReadableToolTip.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace orvanel::ReadableToolTip {
namespace {

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString tip = widget->toolTip();
        if (tip.isEmpty()) return false;
        const QString readable = text(tip);
        if (readable == tip) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), readable, widget, {},
                           widget->toolTipDuration());
        return true;
    }
};

} // namespace

QString text(const QString& plain) {
    const bool fits = QFontMetricsF(QToolTip::font()).horizontalAdvance(plain) <= kWidth;
    if (plain.isEmpty() || (fits && !Qt::mightBeRichText(plain))) return plain;
    // Qt would read text that looks like markup as rich text; escaped, it shows as written.
    const QString escaped = plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (fits) return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
    // A fixed-width cell: the tooltip's label then wraps at that width, not at a width of its own choosing.
    return QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>").arg(kWidth) + escaped +
           QStringLiteral("</td></tr></table>");
}

void installEverywhere(QApplication& application) { application.installEventFilter(new Filter(&application)); }

} // namespace orvanel::ReadableToolTip
