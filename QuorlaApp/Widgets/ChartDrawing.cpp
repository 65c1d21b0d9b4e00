/*
 * Turns a display list into QPainter calls. Each item's adaptive colour resolves for the
 * appearance and takes the item's clamped opacity as its alpha. The item's kind then picks a
 * stroke, a fill or text. Items draw in list order; the layer field is not read here.
 * chartTextWidth builds its font the same way the painter does, so layout code and drawing agree
 * on text widths.
 */
#include "Widgets/ChartDrawing.hpp"

#include "Widgets/DetailLabel.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvanel {
namespace {

QFont chartFont(const ChartFont& spec) {
    QFont font = spec.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // The pixel size truncates, so 9.5 becomes 9.
    font.setPixelSize(static_cast<int>(spec.size));
    // Semibold wins when both semibold and medium are set.
    font.setWeight(spec.semibold ? QFont::DemiBold : spec.medium ? QFont::Medium : QFont::Normal);
    return font;
}

QPen chartPen(const QColor& color, const ChartStroke& stroke) {
    QPen pen(color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
    pen.setMiterLimit(10);
    if (!stroke.dash.empty() && stroke.width > 0) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        // A width-2 stroke with dashes {4, 2} becomes the pattern {2, 1}.
        for (const double length : stroke.dash) pattern << length / stroke.width;
        // Qt needs on and off pairs, so an odd pattern repeats its last length: {3} becomes {3,
        // 3}.
        if (pattern.size() % 2 == 1) pattern << pattern.back();
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    return pen;
}

} // namespace

double chartTextWidth(const QString& text, const ChartFont& font) {
    return QFontMetricsF(chartFont(font)).horizontalAdvance(text);
}

void paintChartDrawing(QPainter& painter, const std::vector<ChartItem>& items, bool dark,
                       const std::function<bool(const ChartItem&)>& include) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Fonts and their metrics are cached for this call only, keyed by every ChartFont field, so
    // many labels in one font build it once.
    std::map<std::tuple<double, bool, bool, bool>, std::pair<QFont, QFontMetricsF>> fonts;
    for (const auto& item : items) {
        // An empty `include` accepts every item.
        if (include && !include(item)) continue;
        QColor color = item.color.resolve(dark);
        // Opacity is clamped to 0–1 and replaces whatever alpha the resolved colour had.
        color.setAlphaF(static_cast<float>(std::clamp(item.opacity, 0.0, 1.0)));
        switch (item.kind) {
        case ChartItem::Kind::polyline:
            // A polyline with fewer than two points draws nothing.
            if (item.points.size() < 2) break;
            painter.setPen(chartPen(color, item.stroke));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(item.points.data(), static_cast<int>(item.points.size()));
            break;
        case ChartItem::Kind::polygon:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(item.points.data(), static_cast<int>(item.points.size()));
            break;
        case ChartItem::Kind::rect:
            painter.fillRect(item.rect, color);
            break;
        case ChartItem::Kind::ellipse:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(item.rect);
            break;
        case ChartItem::Kind::roundedRect:
            fillRoundedRect(painter, item.rect, item.cornerRadius, color);
            break;
        case ChartItem::Kind::text: {
            const auto key = std::make_tuple(item.font.size, item.font.medium, item.font.monospaced, item.font.semibold);
            auto found = fonts.find(key);
            if (found == fonts.end()) {
                const QFont font = chartFont(item.font);
                found = fonts.emplace(key, std::make_pair(font, QFontMetricsF(font))).first;
            }
            const auto& [font, metrics] = found->second;
            const double width = metrics.horizontalAdvance(item.text);
            double x = item.at.x();
            // A trailing anchor puts the text's right edge at `at`; a centre anchor puts its
            // middle there.
            if (item.anchor == TextAnchor::trailing) x -= width;
            if (item.anchor == TextAnchor::center) x -= width / 2;
            // This puts the glyph box's vertical centre on at.y(): with ascent 10 and descent 3,
            // the baseline sits 3.5 below it.
            const double baseline = item.at.y() + (metrics.ascent() - metrics.descent()) / 2;
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QPointF(x, baseline), item.text);
            break;
        }
        }
    }
    // Restoring undoes the pens, brushes, fonts and hints that the items set.
    painter.restore();
}

} // namespace orvanel
