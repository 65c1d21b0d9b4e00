/*
 * Draws small named symbols in one colour into any box. Each name in the table maps to a lambda
 * that builds two paths in a 24 by 24 unit space, one to fill and one to outline. paint scales
 * that space into the largest centred square of the box, fills the first path and then strokes the
 * second with a rounded 1.8-unit pen. A name missing from the table is drawn as a plain rounded
 * square.
 */
#include "Shell/SymbolImage.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace orvanel::SymbolImage {
namespace {

// Each drawing works in a 24 × 24 unit box; filled shapes end in ".fill".
using Drawing = std::function<void(QPainter&, QPainterPath&, QPainterPath&)>; // (painter, fill, stroke)

// Ten vertices alternate between the outer and inner radius every 36 degrees, starting straight
// up, around (12, 12.5). With outer 10 and inner 4.2, vertex 0 is at (12, 2.5) and vertex 1 at
// about (14.5, 9.1).
QPainterPath star(double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// Needs at least one point. The first point starts a new subpath, so separate calls make separate
// lines rather than one joined line.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points) {
    path.moveTo(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point) path.lineTo(*point);
}

// A clock face a little left of centre, leaving room for a badge at the top right.
void clockFace(QPainterPath& stroke) {
    // A circle of radius 7.5 centred at (10, 12), with the hands as one polyline from (10, 8) down
    // to the centre and on to (13, 14).
    stroke.addEllipse(QRectF(2.5, 4.5, 15, 15));
    polyline(stroke, {{10, 8}, {10, 12}, {13, 14}});
}

// A four-pointed spark centred at (x, y).
QPainterPath sparkle(double x, double y, double radius) {
    QPainterPath path;
    // Each quarter curves through a control point offset 0.28 of the radius from the centre in
    // both x and y, which pinches the sides; radius 8 gives an offset of 2.24.
    const double waist = radius * 0.28;
    path.moveTo(x, y - radius);
    path.quadTo(x + waist, y - waist, x + radius, y);
    path.quadTo(x + waist, y + waist, x, y + radius);
    path.quadTo(x - waist, y + waist, x - radius, y);
    path.quadTo(x - waist, y - waist, x, y - radius);
    path.closeSubpath();
    return path;
}

// Built once, on the first call, and shared by hasDrawing and paint. Every coordinate below is in
// the 24-unit space.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {"star.fill", [](QPainter&, QPainterPath& fill, QPainterPath&) { fill.addPath(star(10, 4.2)); }},
        {"star", [](QPainter&, QPainterPath&, QPainterPath& stroke) { stroke.addPath(star(10, 4.2)); }},
        {"drop.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // A single closed outline with a pointed tip at (12, 2), widening to a rounded base
             // whose bottom is at (12, 22).
             fill.moveTo(12, 2);
             fill.cubicTo(12, 2, 4, 11, 4, 15);
             fill.cubicTo(4, 19.5, 7.6, 22, 12, 22);
             fill.cubicTo(16.4, 22, 20, 19.5, 20, 15);
             fill.cubicTo(20, 11, 12, 2, 12, 2);
         }},
        {"flame.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // A tall tip at (12, 2) and a smaller one at (9, 6), with the outline dipping to (11,
             // 10) between them.
             fill.moveTo(12, 2);
             fill.cubicTo(14, 7, 19, 9, 19, 15);
             fill.cubicTo(19, 19.5, 15.9, 22, 12, 22);
             fill.cubicTo(8.1, 22, 5, 19.5, 5, 15);
             fill.cubicTo(5, 11, 8, 9.5, 9, 6);
             fill.cubicTo(10.5, 8, 11, 9, 11, 10);
             fill.cubicTo(12.5, 7.5, 12.5, 4.5, 12, 2);
         }},
        {"leaf.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The leaf is filled. The stroke from (3, 21) to (13, 11) reaches past the leaf's
             // corner at (4, 20) as a stem.
             fill.moveTo(4, 20);
             fill.cubicTo(4, 9, 10, 4, 21, 3);
             fill.cubicTo(20, 14, 15, 20, 4, 20);
             stroke.moveTo(3, 21);
             stroke.lineTo(13, 11);
         }},
        {"cloud.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             fill.addEllipse(QRectF(3, 10, 9, 9));
             fill.addEllipse(QRectF(7, 5, 11, 11));
             fill.addEllipse(QRectF(12, 9, 10, 10));
             fill.addRect(QRectF(7.5, 14, 10, 5));
         }},
        {"cube.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             fill.moveTo(12, 2);
             fill.lineTo(21, 7);
             fill.lineTo(21, 17);
             fill.lineTo(12, 22);
             fill.lineTo(3, 17);
             fill.lineTo(3, 7);
             fill.closeSubpath();
         }},
        {"fuelpump.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             fill.addRoundedRect(QRectF(4, 3, 10, 18), 1.5, 1.5);
             stroke.moveTo(14, 8);
             stroke.lineTo(18, 11);
             stroke.lineTo(18, 18);
             stroke.lineTo(20, 18);
             stroke.lineTo(20, 9);
         }},
        {"cup.and.saucer.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             fill.moveTo(5, 7);
             fill.lineTo(17, 7);
             fill.lineTo(16, 16);
             fill.lineTo(6, 16);
             fill.closeSubpath();
             fill.addRoundedRect(QRectF(3, 18, 18, 2.5), 1.2, 1.2);
             stroke.addEllipse(QRectF(16, 9, 4, 4));
         }},
        {"shippingbox.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // A filled body, and a separate filled lid band from y 3 to 6 that leaves a 1-unit
             // gap above the body at y 7.
             fill.addRoundedRect(QRectF(3, 7, 18, 14), 1.5, 1.5);
             fill.moveTo(5, 3);
             fill.lineTo(19, 3);
             fill.lineTo(21, 6);
             fill.lineTo(3, 6);
             fill.closeSubpath();
         }},
        {"shippingbox",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The outline version: the body, a lid drawn as a top edge with two slanted sides
             // reaching the body at y 7, and a centre seam.
             stroke.addRoundedRect(QRectF(3, 7, 18, 14), 1.5, 1.5);
             stroke.moveTo(5, 3);
             stroke.lineTo(19, 3);
             stroke.lineTo(21, 7);
             stroke.moveTo(5, 3);
             stroke.lineTo(3, 7);
             stroke.moveTo(12, 3);
             stroke.lineTo(12, 7);
         }},
        {"building.2",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             stroke.addRect(QRectF(4, 6, 8, 15));
             stroke.addRect(QRectF(12, 10, 8, 11));
             for (int row = 0; row < 3; ++row) {
                 stroke.moveTo(6.5, 9.5 + row * 3.5);
                 stroke.lineTo(9.5, 9.5 + row * 3.5);
             }
         }},
        {"chart.bar.xaxis",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             fill.addRect(QRectF(5, 12, 3, 7));
             fill.addRect(QRectF(10.5, 6, 3, 13));
             fill.addRect(QRectF(16, 9, 3, 10));
             stroke.moveTo(3, 21);
             stroke.lineTo(21, 21);
         }},
        {"bitcoinsign.circle",
         [](QPainter& painter, QPainterPath&, QPainterPath& stroke) {
             stroke.addEllipse(QRectF(2.5, 2.5, 19, 19));
             stroke.moveTo(10, 6.5);
             stroke.lineTo(10, 17.5);
             stroke.moveTo(9, 7.5);
             stroke.lineTo(13.5, 7.5);
             stroke.cubicTo(16, 7.5, 16, 11.8, 13.5, 11.8);
             stroke.lineTo(9, 11.8);
             stroke.moveTo(13.5, 11.8);
             stroke.cubicTo(16.5, 11.8, 16.5, 16.5, 13.5, 16.5);
             stroke.lineTo(9, 16.5);
         }},
        {"arrow.clockwise",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // An arc of a radius-8 circle centred at (12, 12), starting at 60 degrees and
             // sweeping 300, which leaves a 60-degree gap at the upper right. The filled head sits
             // at the arc's start, near (16, 5.1).
             stroke.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             stroke.arcTo(QRectF(4, 4, 16, 16), 60, 300);
             fill.moveTo(16, 2);
             fill.lineTo(20.5, 5.5);
             fill.lineTo(15, 8.5);
             fill.closeSubpath();
         }},
        {"desktopcomputer",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             stroke.addRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
             fill.addRect(QRectF(10.5, 16, 3, 3));
             fill.addRoundedRect(QRectF(7, 19, 10, 2), 1, 1);
         }},
        {"sun.max",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // A ring of radius 4, and eight rays every 45 degrees from radius 6.5 to 9.5, leaving
             // a 2.5-unit gap to the ring.
             stroke.addEllipse(QRectF(8, 8, 8, 8));
             for (int i = 0; i < 8; ++i) {
                 const double angle = i * M_PI / 4;
                 stroke.moveTo(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle));
                 stroke.lineTo(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle));
             }
         }},
        {"sparkles",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             fill.addPath(sparkle(10, 13, 8));
             fill.addPath(sparkle(18.5, 5.5, 4));
             fill.addPath(sparkle(18.5, 18.5, 3));
         }},
        {"externaldrive",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             stroke.addRoundedRect(QRectF(2.5, 7, 19, 10), 2.5, 2.5);
             fill.addEllipse(QRectF(16, 11, 2.2, 2.2));
         }},
        {"circle.hexagongrid",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // A ring with seven dots: one at the centre and six about 4.4 units around it.
             stroke.addEllipse(QRectF(2.5, 2.5, 19, 19));
             for (const QPointF centre : {QPointF(12, 12), QPointF(7.6, 12), QPointF(16.4, 12), QPointF(9.8, 8.2),
                                          QPointF(14.2, 8.2), QPointF(9.8, 15.8), QPointF(14.2, 15.8)})
                 fill.addEllipse(centre, 1.5, 1.5);
         }},
        {"square.stack.3d.up",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // A diamond for the top layer, then two open V shapes 4.5 units apart for the layers
             // beneath.
             stroke.moveTo(12, 3);
             stroke.lineTo(20.5, 7.5);
             stroke.lineTo(12, 12);
             stroke.lineTo(3.5, 7.5);
             stroke.closeSubpath();
             for (const double top : {12.0, 16.5}) {
                 stroke.moveTo(3.5, top);
                 stroke.lineTo(12, top + 4.5);
                 stroke.lineTo(20.5, top);
             }
         }},
        {"waveform.path",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // Five zigzags. Each goes up by heights[i] at x = 4.5 + 3.8i, then down by the same
             // amount 1.9 further on; for i = 1 that is up to (8.3, 4) and down to (10.2, 20).
             const double heights[] = {3, 8, 5, 9, 4};
             stroke.moveTo(2, 12);
             for (int i = 0; i < 5; ++i) {
                 const double x = 4.5 + i * 3.8;
                 stroke.lineTo(x, 12 - heights[i]);
                 stroke.lineTo(x + 1.9, 12 + heights[i]);
             }
             stroke.lineTo(22, 12);
         }},
        {"point.3.connected.trianglepath.dotted",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // Three large dots mark the corners, with small dots on each edge at t = 0.25, 0.5
             // and 0.75. The bound of 0.8 stops before t = 1.0, which would land on the corner.
             // From a to b, t = 0.5 gives (8.5, 12).
             const QPointF a(5, 19), b(12, 5), c(19, 19);
             for (const QPointF point : {a, b, c}) fill.addEllipse(point, 2.6, 2.6);
             for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
                 for (double t = 0.25; t < 0.8; t += 0.25) {
                     const QPointF dot = from + (to - from) * t;
                     fill.addEllipse(dot, 0.9, 0.9);
                 }
         }},
        {"arrow.down.right.and.arrow.up.left",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // Two arrows meeting at the centre: one from the top-left corner with its head at
             // (10.5, 10.5), and one from the bottom-right with its head at (13.5, 13.5).
             stroke.moveTo(3, 3);
             stroke.lineTo(10.5, 10.5);
             stroke.moveTo(10.5, 4.5);
             stroke.lineTo(10.5, 10.5);
             stroke.lineTo(4.5, 10.5);
             stroke.moveTo(21, 21);
             stroke.lineTo(13.5, 13.5);
             stroke.moveTo(13.5, 19.5);
             stroke.lineTo(13.5, 13.5);
             stroke.lineTo(19.5, 13.5);
         }},
        {"chart.line.uptrend.xyaxis",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             stroke.moveTo(3, 3);
             stroke.lineTo(3, 21);
             stroke.lineTo(21, 21);
             stroke.moveTo(6, 17);
             stroke.lineTo(10, 12);
             stroke.lineTo(13.5, 14.5);
             stroke.lineTo(20, 6);
         }},
        {"book.closed",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             stroke.addRoundedRect(QRectF(5, 2.5, 14, 19), 1.5, 1.5);
             stroke.moveTo(8.5, 2.5);
             stroke.lineTo(8.5, 21.5);
         }},
        {"bell.badge",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The bell's outline is left open between its top at (12, 4.5) and the right side's
             // start at (17.5, 11). The filled badge of radius 3.2 at (18, 5.5) sits in that
             // opening.
             stroke.moveTo(5, 17);
             stroke.lineTo(6.5, 15);
             stroke.lineTo(6.5, 10.5);
             stroke.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
             stroke.moveTo(17.5, 11);
             stroke.lineTo(17.5, 15);
             stroke.lineTo(19, 17);
             stroke.lineTo(5, 17);
             stroke.moveTo(10, 20);
             stroke.lineTo(14, 20);
             fill.addEllipse(QPointF(18, 5.5), 3.2, 3.2);
         }},
        {"moon",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // A crescent made from the outer disc with an offset disc removed, stroked as an
             // outline rather than filled.
             QPainterPath outer, bite;
             outer.addEllipse(QRectF(3, 3, 18, 18));
             bite.addEllipse(QRectF(9, 0, 16, 16));
             stroke.addPath(outer.subtracted(bite));
         }},
        // Asset detail.
        {"calendar",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The header band is filled over the top 4 units of the stroked body, and the two
             // rings stick up above it.
             stroke.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
             fill.addRect(QRectF(3.5, 5, 17, 4));
             polyline(stroke, {{8, 3}, {8, 6.5}});
             polyline(stroke, {{16, 3}, {16, 6.5}});
         }},
        {"clock.badge.exclamationmark",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             clockFace(stroke);
             fill.addRoundedRect(QRectF(19, 2, 2.6, 8.5), 1.3, 1.3);
             fill.addEllipse(QRectF(19, 12, 2.6, 2.6));
         }},
        {"clock.badge.questionmark",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             clockFace(stroke);
             stroke.moveTo(17.5, 4);
             stroke.cubicTo(17.5, 1, 22.5, 1, 22.5, 4);
             stroke.cubicTo(22.5, 6, 20, 6, 20, 8.5);
             fill.addEllipse(QRectF(18.8, 10.5, 2.4, 2.4));
         }},
        {"info.circle",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             stroke.addEllipse(QRectF(2.5, 2.5, 19, 19));
             fill.addEllipse(QRectF(10.7, 6.2, 2.6, 2.6));
             polyline(stroke, {{12, 11}, {12, 17.5}});
         }},
        {"chart.xyaxis.line",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             polyline(stroke, {{3, 3}, {3, 21}, {21, 21}});
             polyline(stroke, {{6, 17}, {10, 11}, {14, 14}, {20, 6}});
         }},
        {"checkmark.shield",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             stroke.moveTo(12, 2.5);
             stroke.lineTo(20, 5.5);
             stroke.cubicTo(20, 14, 17, 19, 12, 21.5);
             stroke.cubicTo(7, 19, 4, 14, 4, 5.5);
             stroke.closeSubpath();
             polyline(stroke, {{8.5, 12}, {11, 14.5}, {15.5, 9}});
         }},
        {"checkmark.circle.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The tick is cut out of the disc. The stroker turns the tick line into a 2.4-unit
             // outline with round ends, and subtracting that outline leaves a tick-shaped hole.
             QPainterPath disc, tick;
             disc.addEllipse(QRectF(2, 2, 20, 20));
             polyline(tick, {{7.5, 12.5}, {10.5, 15.5}, {16.5, 8.5}});
             QPainterPathStroker stroker;
             stroker.setWidth(2.4);
             stroker.setCapStyle(Qt::RoundCap);
             stroker.setJoinStyle(Qt::RoundJoin);
             fill.addPath(disc.subtracted(stroker.createStroke(tick)));
         }},
        {"circle", [](QPainter&, QPainterPath&, QPainterPath& stroke) { stroke.addEllipse(QRectF(2.5, 2.5, 19, 19)); }},
    };
    return table;
}

} // namespace

// True only for names in the table; paint still draws something for any other name.
bool hasDrawing(const QString& name) { return drawings().contains(name); }

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    // save and restore keep the transform, render hint, brush and pen set here from reaching the
    // caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // side is the shorter edge of the box, and the translate puts the origin at the top left of a
    // square of that side centred in the box. For an 18 by 14 box, side is 14, the square is inset
    // 2 on each side horizontally, and the scale is about 0.58.
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPainterPath fill, stroke;
    if (const auto it = drawings().constFind(name); it != drawings().constEnd()) {
        (*it)(painter, fill, stroke);
    } else {
        // An unknown name shows a rounded square outline instead of nothing.
        stroke.addRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
    }
    // Filling before stroking puts the outlines above the filled parts.
    painter.fillPath(fill, color);
    painter.setBrush(Qt::NoBrush);
    // The pen width is in the 24-unit space, so it scales with the symbol: at a side of 14 it is
    // about 1.05 on screen.
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(stroke);
    painter.restore();
}

} // namespace orvanel::SymbolImage
