/*
 * Turns a formation and its bars into layered chart items for a canvas size without painting
 * anything. The visible window of timeframe bars is followed by newer daily closes; closes and
 * boundary prices set the vertical range with a 15 % pad, and time runs from the first visible bar
 * to the latest of the last drawn bar, confirmation and failure. Items are added for the band,
 * grid, boundaries, price line, dashed tail, anchors, marks, date labels and the hover read-out.
 */
#include "ChartPatterns/TechnicalPatternChartDrawing.hpp"

#include "ChartPatterns/ChartPatternStyle.hpp"
#include "Models/QtText.hpp"
#include "Widgets/ChartItemBuilder.hpp"
#include "Widgets/PriceText.hpp"

#include "Store/Dates.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

using namespace technical_layer;

constexpr double kLeft = 8;
constexpr double kTop = 25;

} // namespace

std::vector<quorla::PriceBar> visibleTechnicalBars(const quorla::TechnicalPattern& pattern,
                                                   const std::vector<quorla::PriceBar>& bars) {
    // The lead is 22 % of the span but at least 864000 seconds: a 30-day formation gets ten days,
    // a 100-day one 22 days.
    const double span = pattern.end.secondsSince(pattern.start);
    const double lead = std::max(0.22 * span, 864000.0);
    const auto cutoff = pattern.start.addingSeconds(-lead);
    std::vector<quorla::PriceBar> visible;
    for (const auto& bar : bars)
        if (bar.date >= cutoff) visible.push_back(bar);
    return visible;
}

QString technicalChartDateLabel(quorla::Date date, const QLocale& locale) {
    const auto moment =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds() * 1000)), QTimeZone::utc());
    return locale.toString(moment, QStringLiteral("MMM d, yy"));
}

QString technicalPatternAccessibilityLabel(const quorla::TechnicalPattern& pattern, quorla::ChartScale scale) {
    return qtext(quorla::rawValue(pattern.kind)) + QStringLiteral(", ") + qtext(quorla::rawValue(pattern.status)) +
           QStringLiteral(", ") + qtext(quorla::rawValue(pattern.direction)) + QStringLiteral(". ") +
           (scale == quorla::ChartScale::logarithmic ? QStringLiteral("Log") : QStringLiteral("Linear")) +
           QStringLiteral(" closing-price chart with labeled formation points and breakout boundaries.");
}

TechnicalPatternChartDrawing technicalPatternChartDrawing(const TechnicalPatternChartInputs& inputs, QSizeF size,
                                                          std::optional<QPointF> hover, const QLocale& locale) {
    TechnicalPatternChartDrawing drawing;
    ChartItemBuilder builder(drawing.items);
    const auto& pattern = inputs.pattern;
    const auto scale = inputs.scale;

    const auto visible = visibleTechnicalBars(pattern, inputs.bars);
    // At least two distinct dates are needed, otherwise timeSpan is zero and x() would divide by
    // it; the drawing returns empty with an empty plot.
    if (visible.empty() || !(visible.front().date < visible.back().date)) return drawing;
    const auto& first = visible.front();
    const auto& last = visible.back();
    std::vector<quorla::PriceBar> tail;
    // Only daily closes strictly after the last visible bar form the tail.
    for (const auto& bar : inputs.dailyBars)
        if (bar.date > last.date) tail.push_back(bar);
    std::vector<quorla::PriceBar> drawn = visible;
    drawn.insert(drawn.end(), tail.begin(), tail.end());

    std::vector<double> range;
    for (const auto& bar : drawn) range.push_back(bar.close);
    // Boundary prices join the range so boundaries beyond the closes stay inside the plot.
    for (const auto& boundary : pattern.boundaries)
        for (const auto& point : boundary.points) range.push_back(point.price);
    // An unsupported range returns with no plot; the message appears only when log fails but
    // linear would work, otherwise the canvas stays blank.
    if (!quorla::ChartScales::supports(scale, range)) {
        // Prices the log scale cannot place: say so, as the projection chart does.
        if (scale == quorla::ChartScale::logarithmic && quorla::ChartScales::supports(quorla::ChartScale::linear, range))
            builder.text(message, kLogScaleUnavailableText, {12, false, false}, Palette::muted, TextAnchor::center,
                         QPointF(size.width() / 2, size.height() / 2));
        return drawing;
    }
    double low = INFINITY, high = -INFINITY;
    for (const double value : range)
        if (const auto t = quorla::ChartScales::transform(scale, value)) {
            low = std::min(low, *t);
            high = std::max(high, *t);
        }
    const double minimumPad = scale == quorla::ChartScale::logarithmic ? 0.001 : 0.01;
    // Linear closes from 90 to 110 give a pad of 3 and an axis of 87 to 113; a flat series still
    // gets the minimum pad, so valueSpan is never zero.
    const double pad = std::max(0.15 * (high - low), minimumPad);
    const double bottom = low - pad;
    const double valueSpan = high + pad - bottom;

    // The end stretches to confirmation or failure dates so their marks fall inside the plot.
    quorla::Date endDate = drawn.back().date;
    if (pattern.confirmedAt) endDate = std::max(endDate, *pattern.confirmedAt);
    if (pattern.failedAt) endDate = std::max(endDate, *pattern.failedAt);
    const auto startDate = first.date;
    const double timeSpan = endDate.secondsSince(startDate);

    // 88 points across go to the 8-point left margin and the price labels, 62 down to the 25-point
    // top and the date labels, each at least 20: a 400 × 300 canvas gives a 312 × 238 plot at (8,
    // 25).
    const double plotWidth = std::max(size.width() - 88, 20.0);
    const double plotHeight = std::max(size.height() - 62, 20.0);
    const double right = kLeft + plotWidth;
    const double plotBottom = kTop + plotHeight;
    drawing.plot = QRectF(kLeft, kTop, plotWidth, plotHeight);
    const auto x = [&](quorla::Date date) { return kLeft + plotWidth * date.secondsSince(startDate) / timeSpan; };
    const auto y = [&](double price) {
        // A price that cannot be transformed is placed at the bottom edge.
        const double t = quorla::ChartScales::transform(scale, price).value_or(bottom);
        return kTop + plotHeight * (1 - (t - bottom) / valueSpan);
    };
    const auto barPoints = [&](const std::vector<quorla::PriceBar>& bars) {
        std::vector<QPointF> points;
        for (const auto& bar : bars) points.emplace_back(x(bar.date), y(bar.close));
        return points;
    };
    const AdaptiveColor formation = technicalColor(pattern.direction);
    const ChartStroke dashedRound{1.8, Qt::RoundCap, Qt::RoundJoin, {5, 4}};

    const double bandLeft = x(pattern.start);
    // The band is at least one point wide, so a formation whose start equals its end still shows.
    builder.fill(band, ChartItem::Kind::rect,
                 QRectF(bandLeft, kTop, std::max(x(pattern.end) - bandLeft, 1.0), plotHeight), formation, 0.04);

    for (int i = 0; i < 5; ++i) {
        // Five grid lines at 0, 25, 50, 75 and 100 % of the padded range; on the log scale each
        // step goes back through exp before it is labelled and placed.
        const double t = bottom + valueSpan * i * 0.25;
        const double value = scale == quorla::ChartScale::logarithmic ? std::exp(t) : t;
        const double lineY = y(value);
        builder.line(grid, {{kLeft, lineY}, {right, lineY}}, Palette::line, 1,
                         {0.8, Qt::RoundCap, Qt::RoundJoin, {}});
        builder.text(gridLabels, priceText(value, locale), {9, false, true}, Palette::muted, TextAnchor::leading,
                     QPointF(right + 8, lineY));
    }

    for (const auto& boundary : pattern.boundaries) {
        std::vector<QPointF> points;
        for (const auto& point : boundary.points) points.emplace_back(x(point.date), y(point.price));
        builder.line(boundaries, std::move(points), Palette::sky, 0.7,
                         {1.2, Qt::RoundCap, Qt::RoundJoin, {5, 4}});
    }

    builder.line(priceLine, barPoints(visible), Palette::primaryText, 0.85,
                     {1.8, Qt::RoundCap, Qt::RoundJoin, {}});
    if (!tail.empty()) {
        // The tail starts from the last visible bar so the dashed line joins the solid one.
        std::vector<quorla::PriceBar> continuation{last};
        continuation.insert(continuation.end(), tail.begin(), tail.end());
        builder.line(incompletePeriod, barPoints(continuation), Palette::primaryText, 0.7, dashedRound);
    }

    std::vector<QPointF> anchorPoints;
    for (const auto& anchor : pattern.anchors) anchorPoints.emplace_back(x(anchor.date), y(anchor.price));
    builder.line(anchorLine, anchorPoints, formation, 0.8, {2.2, Qt::RoundCap, Qt::RoundJoin, {}});
    const auto& anchors = pattern.anchors;
    for (std::size_t n = 0; n < anchors.size(); ++n) {
        const QPointF at = anchorPoints[n];
        builder.fill(technical_layer::anchorPoints, ChartItem::Kind::ellipse, QRectF(at.x() - 4, at.y() - 4, 8, 8),
                     formation, 1);
        // Each label is set against a neighbour, the previous anchor or the second one for the
        // first: above (−16) when the neighbour is lower, so peaks are labelled above and troughs
        // below.
        const auto* neighbour = n > 0 ? &anchors[n - 1] : anchors.size() > 1 ? &anchors[1] : nullptr;
        const double offset = neighbour && neighbour->price < anchors[n].price ? -16 : 16;
        // From the third anchor on, a "Neckline" label is drawn empty.
        const bool repeatedNeckline = n >= 2 && anchors[n].label == "Neckline";
        builder.text(anchorLabels, repeatedNeckline ? QString() : QString::fromStdString(anchors[n].label),
                     {9, true, false}, formation, TextAnchor::center,
                     QPointF(std::min(std::max(at.x(), 48.0), right - 40), at.y() + offset));
    }

    const ChartStroke markStroke{1, Qt::FlatCap, Qt::MiterJoin, {3, 4}};
    // Each mark is a dashed line across the full plot height with its label at labelY;
    // confirmation at 33 and failure at 49 keep both legible.
    const auto mark = [&](int layer, quorla::Date date, AdaptiveColor color, const char* label, double labelY) {
        const double markX = x(date);
        builder.line(layer, {{markX, kTop}, {markX, plotBottom}}, color, 0.6, markStroke);
        builder.text(layer, QString::fromLatin1(label), {8, false, false, true}, color, TextAnchor::center,
                     QPointF(std::min(std::max(markX, 43.0), right - 35), labelY));
    };
    if (pattern.confirmedAt)
        mark(confirmation, *pattern.confirmedAt, Palette::mint,
             pattern.kind == quorla::TechnicalPatternKind::gartley ? "D COMPLETION" : "BREAKOUT", 33);
    if (pattern.failedAt) mark(failure, *pattern.failedAt, Palette::down, "FAILED", 49);

    for (int i = 0; i < 5; ++i) {
        // Five ticks evenly across the time span; relative labels give whole days before endDate,
        // truncated, so a 100-day span reads 100d, 75d, 50d, 25d earlier, then "Latest close".
        const auto date = startDate.addingSeconds(timeSpan * i * 0.25);
        QString label;
        if (!inputs.relativeTimeLabels)
            label = technicalChartDateLabel(date, locale);
        else if (i == 4)
            label = QStringLiteral("Latest close");
        else
            label = QString::number(static_cast<long long>(endDate.secondsSince(date) / 86400)) +
                    QStringLiteral("d earlier");
        // The outer labels are anchored to the plot's edges, not centred past them.
        const auto anchor = i == 0 ? TextAnchor::leading : i == 4 ? TextAnchor::trailing : TextAnchor::center;
        builder.text(dateLabels, label, {9, false, false}, Palette::muted, anchor,
                     QPointF(kLeft + plotWidth * i / 4, plotBottom + 20));
    }

    // A read-out appears only while the pointer is inside the plot.
    if (hover && hover->x() >= kLeft && hover->x() <= right && hover->y() >= kTop && hover->y() <= plotBottom) {
        std::size_t nearest = 0;
        // The nearest bar by horizontal distance wins, and ties keep the earlier bar; drawn cannot
        // be empty here because visible was not.
        for (std::size_t i = 1; i < drawn.size(); ++i)
            if (std::fabs(x(drawn[i].date) - hover->x()) < std::fabs(x(drawn[nearest].date) - hover->x())) nearest = i;
        const auto& bar = drawn[nearest];
        const double barX = x(bar.date);
        builder.line(hoverReadout, {{barX, kTop}, {barX, plotBottom}}, Palette::muted, 0.5,
                         {0.7, Qt::FlatCap, Qt::RoundJoin, {2, 3}});
        // The box is at most 290 points wide and shrinks with narrow plots.
        builder.fill(hoverReadout, ChartItem::Kind::roundedRect, QRectF(15, 32, std::min(plotWidth - 14, 290.0), 27),
                     Palette::panel, 1, 5);
        QString readout = QString::fromStdString(quorla::Dates::string(bar.date)) + QStringLiteral(" \u00b7 ") +
                          priceText(bar.close, locale);
        // Bars from the daily tail are tagged as daily.
        if (bar.date > last.date) readout += QStringLiteral(" \u00b7 daily");
        builder.text(hoverReadout, readout, {10, false, true}, Palette::primaryText, TextAnchor::leading,
                     QPointF(23, 45.5));
    }
    return drawing;
}

} // namespace orvanel
