/*
 * Draws named line-art symbols into any rectangle from hand-built vector paths. Each name maps to
 * a lambda that adds shapes to two empty paths: a fill path painted solid and a stroke path
 * outlined with a round-capped pen. paint scales the 24-unit design box onto the square that fits
 * the target box, runs the lambda and then draws both paths in one colour. A name that is not in
 * the table logs one warning and falls back to a rounded-square placeholder. hasDrawing and
 * knownNames read the same table.
 */
#include "Widgets/SymbolImage.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <utility>

namespace orvanel::SymbolImage {
namespace {

// Each drawing works in a 24 × 24 unit box; filled shapes end in ".fill".
using Drawing = std::function<void(QPainter&, QPainterPath&, QPainterPath&)>; // (painter, fill, stroke)

// The ten vertices alternate between outer and inner radius every 36 degrees, starting straight
// up. With outer 10, the first point is (12, 2.5). The centre sits half a unit low, at (12, 12.5).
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

// Each call starts a new subpath at the first point. Separate calls on one path therefore give
// separate strokes that are not joined to each other.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points) {
    path.moveTo(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point) path.lineTo(*point);
}

// The outline every ".circle" symbol sits in.
void ring(QPainterPath& stroke) { stroke.addEllipse(QRectF(2.5, 2.5, 19, 19)); }

// A straight arrow from `from` to `to`, its head's two barbs `barb` long.
void arrow(QPainterPath& stroke, QPointF from, QPointF to, double barb = 5.5) {
    polyline(stroke, {from, to});
    // along is the unit vector from the tip back toward the tail, scaled to the barb length.
    // Rotating it by plus and minus 45 degrees gives the two barbs. For example, from (12, 6.5) to
    // (12, 17) with barb 4.8, along is (0, -4.8), and the barbs end near (15.39, 13.61) and (8.61,
    // 13.61).
    const QPointF along = (from - to) / std::hypot(from.x() - to.x(), from.y() - to.y()) * barb;
    const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
    const QPointF left(along.x() * c - along.y() * s, along.x() * s + along.y() * c);
    const QPointF right(along.x() * c + along.y() * s, -along.x() * s + along.y() * c);
    polyline(stroke, {to + left, to, to + right});
}

// A filled disc with `marks` cut out of it, as the ".circle.fill" symbols draw their glyph.
QPainterPath discWithout(const QPainterPath& marks) {
    // The disc (radius 10) is slightly larger than ring's outline (radius 9.5), so the filled
    // variants cover the same area as the outlined ones.
    QPainterPath disc;
    disc.addEllipse(QRectF(2, 2, 20, 20));
    QPainterPathStroker stroker;
    stroker.setWidth(2.4);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The marks are widened into a 2.4-unit round-capped outline and subtracted. The glyph then
    // becomes a hole that shows whatever lies behind the symbol.
    return disc.subtracted(stroker.createStroke(marks));
}

// A clock face a little left of centre, leaving room for a badge at the top right.
void clockFace(QPainterPath& stroke) {
    // The circle is centred at (10, 12) with radius 7.5, so it reaches only to x 17.5 and leaves
    // the right edge free for a badge. The hands start at 12 o'clock, run to the centre and then
    // down to the right.
    stroke.addEllipse(QRectF(2.5, 4.5, 15, 15));
    polyline(stroke, {{10, 8}, {10, 12}, {13, 14}});
}

// A four-pointed spark centred at (x, y).
QPainterPath sparkle(double x, double y, double radius) {
    QPainterPath path;
    // The four curves bend toward the centre through control points at 0.28 of the radius. For
    // radius 8, each control point is 2.24 units off centre on both axes, which gives the pinched
    // four-pointed shape.
    const double waist = radius * 0.28;
    path.moveTo(x, y - radius);
    path.quadTo(x + waist, y - waist, x + radius, y);
    path.quadTo(x + waist, y + waist, x, y + radius);
    path.quadTo(x - waist, y + waist, x - radius, y);
    path.quadTo(x - waist, y - waist, x, y - radius);
    path.closeSubpath();
    return path;
}

// The table is built once, on the first call, as a function-local static. Each lambda only adds to
// the two paths it is given. paint creates those paths empty for every call, so drawings never
// build on each other.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {"star.fill", [](QPainter&, QPainterPath& fill, QPainterPath&) { fill.addPath(star(10, 4.2)); }},
        {"star", [](QPainter&, QPainterPath&, QPainterPath& stroke) { stroke.addPath(star(10, 4.2)); }},
        {"drop.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The drop's tip is at (12, 2). Three curves run down the left side, across the round
             // bottom and back up to the tip.
             fill.moveTo(12, 2);
             fill.cubicTo(12, 2, 4, 11, 4, 15);
             fill.cubicTo(4, 19.5, 7.6, 22, 12, 22);
             fill.cubicTo(16.4, 22, 20, 19.5, 20, 15);
             fill.cubicTo(20, 11, 12, 2, 12, 2);
         }},
        {"flame.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The outer flame runs from the top down the right side and around the base, then
             // climbs the left side. Two small curves cut a notch before the path returns to the
             // top.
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
             // The leaf is a filled lens from the lower left to the upper right. The stem is a
             // stroke that starts outside the fill at (3, 21), so it stays visible past the leaf's
             // edge.
             fill.moveTo(4, 20);
             fill.cubicTo(4, 9, 10, 4, 21, 3);
             fill.cubicTo(20, 14, 15, 20, 4, 20);
             stroke.moveTo(3, 21);
             stroke.lineTo(13, 11);
         }},
        {"cloud.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             fill.setFillRule(Qt::WindingFill); // the puffs overlap
             fill.addEllipse(QRectF(3, 10, 9, 9));
             fill.addEllipse(QRectF(7, 5, 11, 11));
             fill.addEllipse(QRectF(12, 9, 10, 10));
             fill.addRect(QRectF(7.5, 14, 10, 5));
         }},
        {"cube.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The fill is a hexagon with vertices at the top, the two right corners, the bottom
             // and the two left corners.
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
             // The pump body is filled. The hose is a stroke that leaves the body's right edge and
             // folds down and back up beside it.
             fill.addRoundedRect(QRectF(4, 3, 10, 18), 1.5, 1.5);
             stroke.moveTo(14, 8);
             stroke.lineTo(18, 11);
             stroke.lineTo(18, 18);
             stroke.lineTo(20, 18);
             stroke.lineTo(20, 9);
         }},
        {"cup.and.saucer.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The cup is a trapezoid narrowing toward the bottom, with a rounded saucer bar below
             // it. The handle is a small stroked ring on the cup's right side.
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
             // The lid (y 3 to 6) and the body (y 7 to 21) do not overlap. The default odd-even
             // fill rule therefore fills both without cancelling either one.
             fill.addRoundedRect(QRectF(3, 7, 18, 14), 1.5, 1.5);
             fill.moveTo(5, 3);
             fill.lineTo(19, 3);
             fill.lineTo(21, 6);
             fill.lineTo(3, 6);
             fill.closeSubpath();
         }},
        {"shippingbox",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The outline version replaces the filled lid with three lines: the lid's top edge,
             // its two slanted sides and a centre seam.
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
             // A tall block and a shorter block stand side by side. Three window lines are spaced
             // 3.5 apart at y 9.5, 13 and 16.5, all on the tall block.
             stroke.addRect(QRectF(4, 6, 8, 15));
             stroke.addRect(QRectF(12, 10, 8, 11));
             for (int row = 0; row < 3; ++row) {
                 stroke.moveTo(6.5, 9.5 + row * 3.5);
                 stroke.lineTo(9.5, 9.5 + row * 3.5);
             }
         }},
        {"chart.bar.xaxis",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // Three filled bars share the baseline y 19 and have heights 7, 13 and 10. A stroked
             // axis runs just below them at y 21.
             fill.addRect(QRectF(5, 12, 3, 7));
             fill.addRect(QRectF(10.5, 6, 3, 13));
             fill.addRect(QRectF(16, 9, 3, 10));
             stroke.moveTo(3, 21);
             stroke.lineTo(21, 21);
         }},
        {"bitcoinsign.circle",
         [](QPainter& painter, QPainterPath&, QPainterPath& stroke) {
             ring(stroke);
             // Inside the ring are a vertical stem and two stacked bowls. Each bowl leaves the
             // stem, curves back on its right side and returns to the stem along a horizontal
             // line.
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
             // arcMoveTo moves the current point onto the arc without drawing, so the arc does not
             // begin with a line from the origin. The arc runs 300 degrees counter-clockwise from
             // 60 degrees. This leaves a gap at the upper right, where the filled arrowhead sits.
             stroke.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             stroke.arcTo(QRectF(4, 4, 16, 16), 60, 300);
             fill.moveTo(16, 2);
             fill.lineTo(20.5, 5.5);
             fill.lineTo(15, 8.5);
             fill.closeSubpath();
         }},
        {"desktopcomputer",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The screen is stroked. The stand's neck and foot are filled just below it.
             stroke.addRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
             fill.addRect(QRectF(10.5, 16, 3, 3));
             fill.addRoundedRect(QRectF(7, 19, 10, 2), 1, 1);
         }},
        {"sun.max",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The sun's disc has radius 4. Eight rays, one every 45 degrees, run from radius 6.5
             // to 9.5, which leaves a clear gap around the disc.
             stroke.addEllipse(QRectF(8, 8, 8, 8));
             for (int i = 0; i < 8; ++i) {
                 const double angle = i * M_PI / 4;
                 stroke.moveTo(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle));
                 stroke.lineTo(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle));
             }
         }},
        {"sparkles",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // There is one large sparkle (radius 8) left of centre and two small ones (radius 4
             // and 3) at the upper and lower right.
             fill.addPath(sparkle(10, 13, 8));
             fill.addPath(sparkle(18.5, 5.5, 4));
             fill.addPath(sparkle(18.5, 18.5, 3));
         }},
        {"externaldrive",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The drive is a stroked rounded slab with a small filled indicator dot near its
             // right end.
             stroke.addRoundedRect(QRectF(2.5, 7, 19, 10), 2.5, 2.5);
             fill.addEllipse(QRectF(16, 11, 2.2, 2.2));
         }},
        {"circle.hexagongrid",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // Inside the ring, seven dots form a centre with six neighbours about 4.4 units away.
             // The side dots are 4.4 units off horizontally, and the four diagonal dots are (±2.2,
             // ±3.8) from the centre.
             ring(stroke);
             for (const QPointF centre : {QPointF(12, 12), QPointF(7.6, 12), QPointF(16.4, 12), QPointF(9.8, 8.2),
                                          QPointF(14.2, 8.2), QPointF(9.8, 15.8), QPointF(14.2, 15.8)})
                 fill.addEllipse(centre, 1.5, 1.5);
         }},
        {"square.stack.3d.up",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The top layer is a closed diamond. The two lower layers are open chevrons at y 12
             // and 16.5, each dipping 4.5 units to the middle.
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
             // Three large dots mark the triangle's corners. The inner loop adds small dots at t =
             // 0.25, 0.5 and 0.75 along each edge; the < 0.8 bound stops it before t = 1, which
             // would land on a corner.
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
             // Each half is a diagonal shaft plus an L-shaped corner whose tip points at the
             // centre. The tips are at (10.5, 10.5) and (13.5, 13.5).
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
             // The axes form one L from the top left down to the bottom right. The rising line is
             // a separate subpath above them.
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
             // The bell's left side, bottom edge and right side are drawn as separate subpaths. A
             // filled badge disc at the upper right replaces the missing upper-right curve. The
             // line at y 20 is the clapper.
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
             // Subtracting an offset disc from the full disc leaves a crescent. Adding that
             // crescent to the stroke path outlines it instead of filling it.
             QPainterPath outer, bite;
             outer.addEllipse(QRectF(3, 3, 18, 18));
             bite.addEllipse(QRectF(9, 0, 16, 16));
             stroke.addPath(outer.subtracted(bite));
         }},
        // Asset detail.
        {"calendar",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The top 4 units of the calendar body are filled as a header band. The two rings
             // stick up above the body from y 3 to 6.5.
             stroke.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
             fill.addRect(QRectF(3.5, 5, 17, 4));
             polyline(stroke, {{8, 3}, {8, 6.5}});
             polyline(stroke, {{16, 3}, {16, 6.5}});
         }},
        {"clock.badge.exclamationmark",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             clockFace(stroke);
             // The exclamation bar and dot sit at x 19 to 21.6, to the right of the clock face,
             // which ends at x 17.5.
             fill.addRoundedRect(QRectF(19, 2, 2.6, 8.5), 1.3, 1.3);
             fill.addEllipse(QRectF(19, 12, 2.6, 2.6));
         }},
        {"clock.badge.questionmark",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             clockFace(stroke);
             // The question mark's hook is two curves that end at (20, 8.5). The dot is filled
             // below it.
             stroke.moveTo(17.5, 4);
             stroke.cubicTo(17.5, 1, 22.5, 1, 22.5, 4);
             stroke.cubicTo(22.5, 6, 20, 6, 20, 8.5);
             fill.addEllipse(QRectF(18.8, 10.5, 2.4, 2.4));
         }},
        {"info.circle",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             ring(stroke);
             // The dot is filled at the top and the stem is stroked below it.
             // exclamationmark.circle below uses the same two parts in the reverse order.
             fill.addEllipse(QRectF(10.7, 6.2, 2.6, 2.6));
             polyline(stroke, {{12, 11}, {12, 17.5}});
         }},
        {"exclamationmark.circle",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             ring(stroke);
             polyline(stroke, {{12, 6.5}, {12, 13}});
             fill.addEllipse(QRectF(10.7, 15.2, 2.6, 2.6));
         }},
        {"paperplane",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The first polyline closes the plane's outline through the fold point (11, 13). The
             // second draws the crease from the fold to the nose.
             polyline(stroke, {{3, 11}, {21, 3}, {14, 21}, {11, 13}, {3, 11}});
             polyline(stroke, {{11, 13}, {21, 3}});
         }},
        {"chart.xyaxis.line",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             polyline(stroke, {{3, 3}, {3, 21}, {21, 21}});
             polyline(stroke, {{6, 17}, {10, 11}, {14, 14}, {20, 6}});
         }},
        {"checkmark.shield",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The shield is closed with a straight top edge and curved sides that meet at the
             // bottom point. The check mark is a separate open stroke inside it.
             stroke.moveTo(12, 2.5);
             stroke.lineTo(20, 5.5);
             stroke.cubicTo(20, 14, 17, 19, 12, 21.5);
             stroke.cubicTo(7, 19, 4, 14, 4, 5.5);
             stroke.closeSubpath();
             polyline(stroke, {{8.5, 12}, {11, 14.5}, {15.5, 9}});
         }},
        {"checkmark.circle.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The tick path is only a guide. discWithout widens it and cuts it out of the disc,
             // and only the result is drawn.
             QPainterPath tick;
             polyline(tick, {{7.5, 12.5}, {10.5, 15.5}, {16.5, 8.5}});
             fill.addPath(discWithout(tick));
         }},
        {"circle", [](QPainter&, QPainterPath&, QPainterPath& stroke) { ring(stroke); }},
        // Screen header, screener and results table.
        {"circle.lefthalf.filled",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             ring(stroke);
             // The path starts at the top of the ring and sweeps 180 degrees counter-clockwise
             // through the left to the bottom. The arc starts at the current point, so no extra
             // segment is added. closeSubpath then draws the vertical diameter.
             fill.moveTo(12, 2.5);
             fill.arcTo(QRectF(2.5, 2.5, 19, 19), 90, 180);
             fill.closeSubpath();
         }},
        {"arrow.down.circle",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The arrow points down from y 6.5 to y 17, inside the ring.
             ring(stroke);
             arrow(stroke, {12, 6.5}, {12, 17}, 4.8);
         }},
        {"square.and.arrow.up",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The tray's outline leaves a gap at the top between x 8.5 and 15.5, and the arrow
             // rises through that gap. square.and.arrow.down uses the same tray with the arrow
             // reversed.
             polyline(stroke, {{8.5, 9}, {5, 9}, {5, 21.5}, {19, 21.5}, {19, 9}, {15.5, 9}});
             arrow(stroke, {12, 15}, {12, 2.5}, 4.8);
         }},
        {"square.grid.2x2",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The grid is four 7 by 7 rounded squares with a 3-unit gap between them.
             for (const double x : {3.5, 13.5})
                 for (const double y : {3.5, 13.5}) stroke.addRoundedRect(QRectF(x, y, 7, 7), 1.8, 1.8);
         }},
        {"arrow.up.right", [](QPainter&, QPainterPath&, QPainterPath& stroke) { arrow(stroke, {5.5, 18.5}, {18, 6}, 8); }},
        {"arrow.down.right", [](QPainter&, QPainterPath&, QPainterPath& stroke) { arrow(stroke, {5.5, 5.5}, {18, 18}, 8); }},
        {"magnifyingglass",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             stroke.addEllipse(QPointF(10, 10), 6.8, 6.8);
             polyline(stroke, {{15, 15}, {21, 21}});
         }},
        {"xmark.circle.fill",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             QPainterPath cross;
             polyline(cross, {{8.5, 8.5}, {15.5, 15.5}});
             polyline(cross, {{15.5, 8.5}, {8.5, 15.5}});
             fill.addPath(discWithout(cross));
         }},
        // Single lines are filled bars, so that they still ink a ten-point box.
        {"minus", [](QPainter&, QPainterPath& fill, QPainterPath&) { fill.addRoundedRect(QRectF(4, 10.5, 16, 3), 1.5, 1.5); }},
        {"line.diagonal",
         [](QPainter&, QPainterPath& fill, QPainterPath&) {
             // The stroker turns the diagonal into a 3-unit-wide filled shape with round caps. It
             // then fills like the minus bar instead of being drawn with the thinner pen.
             QPainterPath line;
             polyline(line, {{5, 19}, {19, 5}});
             QPainterPathStroker stroker;
             stroker.setWidth(3);
             stroker.setCapStyle(Qt::RoundCap);
             fill.addPath(stroker.createStroke(line));
         }},
        {"chevron.right", [](QPainter&, QPainterPath&, QPainterPath& stroke) { polyline(stroke, {{9, 5}, {16, 12}, {9, 19}}); }},
        {"chevron.down", [](QPainter&, QPainterPath&, QPainterPath& stroke) { polyline(stroke, {{5, 9}, {12, 16}, {19, 9}}); }},
        {"arrow.triangle.branch",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The stem splits at (12, 12) into two branches. Each branch ends in an open corner
             // that forms its arrowhead at the top.
             polyline(stroke, {{12, 21}, {12, 12}, {6, 5}});
             polyline(stroke, {{12, 12}, {18, 5}});
             polyline(stroke, {{4.5, 9}, {6, 5}, {10, 5.5}});
             polyline(stroke, {{14, 5.5}, {18, 5}, {19.5, 9}});
         }},
        {"line.3.horizontal.decrease.circle",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The three centred lines shrink from 10 to 6.5 to 3 units wide.
             ring(stroke);
             polyline(stroke, {{7, 8.5}, {17, 8.5}});
             polyline(stroke, {{8.75, 12}, {15.25, 12}});
             polyline(stroke, {{10.5, 15.5}, {13.5, 15.5}});
         }},
        // Data library and its sheets.
        {"square.and.arrow.down",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             polyline(stroke, {{8.5, 9}, {5, 9}, {5, 21.5}, {19, 21.5}, {19, 9}, {15.5, 9}});
             arrow(stroke, {12, 2.5}, {12, 15}, 4.8);
         }},
        {"network",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             ring(stroke);
             // The tall ellipse is the globe's meridian. The three horizontal lines are the
             // equator and two latitudes.
             stroke.addEllipse(QRectF(8, 2.5, 8, 19));
             polyline(stroke, {{2.5, 12}, {21.5, 12}});
             polyline(stroke, {{4.5, 7}, {19.5, 7}});
             polyline(stroke, {{4.5, 17}, {19.5, 17}});
         }},
        {"clock.arrow.circlepath",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The negative sweep runs clockwise, from 200 degrees around to 240 degrees. This
             // leaves a 40-degree gap at the lower left. The filled triangle sits at the arc's
             // starting end, near (3.5, 15).
             stroke.arcMoveTo(QRectF(3, 3, 18, 18), 200);
             stroke.arcTo(QRectF(3, 3, 18, 18), 200, -320);
             fill.moveTo(0.8, 10);
             fill.lineTo(6.6, 10);
             fill.lineTo(3.7, 14.2);
             fill.closeSubpath();
             polyline(stroke, {{12, 7.5}, {12, 12}, {15, 14}});
         }},
        {"timer",
         [](QPainter&, QPainterPath&, QPainterPath& stroke) {
             // The timer has a face, a stem and a push button on top, and one hand pointing to the
             // upper right.
             stroke.addEllipse(QRectF(3.5, 4.5, 17, 17));
             polyline(stroke, {{12, 4.5}, {12, 2}});
             polyline(stroke, {{9.5, 2}, {14.5, 2}});
             polyline(stroke, {{12, 13}, {15.5, 9.5}});
         }},
        {"externaldrive.badge.checkmark",
         [](QPainter&, QPainterPath& fill, QPainterPath& stroke) {
             // The drive outline stays open at the upper right, from x 13 to the corner. The
             // check-mark badge sits in that opening.
             polyline(stroke, {{13, 9}, {5, 9}, {2.5, 11.5}, {2.5, 17}, {5, 19.5}, {19, 19.5}, {21.5, 17}, {21.5, 15}});
             fill.addEllipse(QRectF(16, 15, 2.2, 2.2));
             polyline(stroke, {{15, 5}, {17.5, 7.5}, {22, 2.5}});
         }},
    };
    return table;
}

// Said once per name: a missing drawing should show up in a test's or a user's log, not only as a blank.
void warnOfMissingDrawing(const QString& name) {
    // The mutex serialises access to the shared set, so callers racing with the same name still
    // log only one warning. The set keeps every distinct missing name and is never cleared.
    static std::mutex mutex;
    static std::set<QString> warned;
    const std::lock_guard lock(mutex);
    if (warned.insert(name).second) qWarning("No drawing for the symbol image \"%s\"", qUtf8Printable(name));
}

} // namespace

bool hasDrawing(const QString& name) { return drawings().contains(name); }

QStringList knownNames() {
    // QHash returns its keys in no fixed order. Sorting gives callers a stable list.
    QStringList names = drawings().keys();
    names.sort();
    return names;
}

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    // save and restore keep the translation, scale, pen, brush and render hint from leaking to the
    // caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol fills the largest square centred in the box. For a 12 by 12 box at (1, 1), side
    // is 12, the origin moves to (1, 1) and the scale is 0.5. For a 30 by 20 box at the origin,
    // side is 20 and the origin moves to (5, 0).
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPainterPath fill, stroke;
    if (const auto it = drawings().constFind(name); it != drawings().constEnd()) {
        (*it)(painter, fill, stroke);
    } else {
        warnOfMissingDrawing(name);
        // An unknown name shows a rounded-square placeholder outline instead of nothing.
        stroke.addRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
    }
    // The fill is painted first, so strokes lie on top of it. An empty path draws nothing.
    painter.fillPath(fill, color);
    // The brush must be cleared, or a brush left on the caller's painter would also fill the
    // stroke outlines.
    painter.setBrush(Qt::NoBrush);
    // The pen width is given in design units, so it scales with the box. At side 12, 1.8 units
    // comes out to 0.9 pixels.
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(stroke);
    painter.restore();
}

} // namespace orvanel::SymbolImage
