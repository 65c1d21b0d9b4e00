/*
 * Builds the volatility-compression section from a VolatilityContent, which volatilityContent
 * derives from an optional VolatilityResult. volatilityContent turns the percentile, the tail of
 * the history, current and median volatility and the expansion rate into texts and colours.
 * VolatilitySection lays these out as a percentile headline with a gradient gauge, a sparkline, a
 * stats card and a card on what followed past pinches. Without a result, the content is marked
 * unavailable and the section shows only its heading and a note.
 */
#include "Detail/VolatilitySection.hpp"

#include "Detail/CoverageFooter.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/Sparkline.hpp"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

// The knob's diameter; it also shortens the knob's travel so the knob stays inside the widget.
constexpr double kKnob = 11;

// A mint-to-red capsule with a knob at the percentile.
class PercentileGauge : public QWidget {
public:
    PercentileGauge(double percentile, QWidget* parent) : QWidget(parent), percentile_(percentile) {
        setFixedHeight(13);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 5-high track centred in the widget's 13-point height, with stops at each third of its
        // width.
        const QRectF track(0, (height() - 5) / 2.0, width(), 5);
        QLinearGradient gradient(track.topLeft(), track.topRight());
        gradient.setColorAt(0, Palette::mint.resolve());
        gradient.setColorAt(1.0 / 3, Palette::sky.resolve());
        gradient.setColorAt(2.0 / 3, Palette::lilac.resolve());
        gradient.setColorAt(1, Palette::down.resolve());
        QPainterPath capsule;
        capsule.addRoundedRect(track, 2.5, 2.5);
        painter.fillPath(capsule, gradient);
        const auto offset = gaugeKnobOffset(percentile_, width());
        // A non-finite percentile draws the track without a knob.
        if (!offset) return;
        const QRectF knob(*offset, (height() - kKnob) / 2.0, kKnob, kKnob);
        painter.setBrush(Palette::primaryText.resolve());
        painter.setPen(QPen(Palette::ink.resolve(), 2));
        // Inset by 1 on each side so the 2-wide pen stays inside the 11-point square.
        painter.drawEllipse(knob.adjusted(1, 1, -1, -1));
    }

private:
    double percentile_;
};

} // namespace

// Non-finite values are dropped first, and an empty result gives no median. An even count takes
// the upper middle value: [1, 2, 3, 4] gives index 2, which is 3.
std::optional<double> median(const std::vector<double>& values) {
    std::vector<double> finite;
    finite.reserve(values.size());
    std::copy_if(values.begin(), values.end(), std::back_inserter(finite), [](double v) { return std::isfinite(v); });
    if (finite.empty()) return std::nullopt;
    std::sort(finite.begin(), finite.end());
    return finite[finite.size() / 2];
}

// Maps 0…100 onto the width minus the knob. With width 111 the travel is 100, so percentile 37
// puts the knob at 37. Values outside 0…100 clamp to the ends, and widths under 11 give zero
// travel.
std::optional<double> gaugeKnobOffset(double percentile, double width) {
    if (!std::isfinite(percentile)) return std::nullopt;
    const double travel = std::max(0.0, width - kKnob);
    return std::clamp(percentile * travel / 100, 0.0, travel);
}

VolatilityContent volatilityContent(const std::optional<quorla::VolatilityResult>& volatility) {
    VolatilityContent content;
    if (!volatility) return content;
    content.available = true;
    content.percentileValue = volatility->percentile;
    content.percentile = oneDecimalText(volatility->percentile);
    // Percentiles of 10 or below are shown in mint.
    content.percentileColor = volatility->percentile <= 10 ? Palette::mint : Palette::primaryText;
    const auto& history = volatility->history;
    // Keeps the last 252 values, or the whole history when it is shorter.
    content.history.assign(history.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(history.size(), 252)),
                           history.end());
    content.current = percentText(volatility->current);
    // The median covers the full history, not only the 252 values the sparkline shows.
    content.median = percentText(median(history));
    content.expansion = percentText(volatility->expansionRate);
    content.episodes =
        QStringLiteral("of ") + QString::number(volatility->events) +
        QStringLiteral(" prior episodes saw volatility expand \u22651.5\u00D7 over the next 20 sessions.");
    // Fewer than 20 events gets the small-sample note instead of the method note.
    content.sampleNote = volatility->events < 20
                             ? QStringLiteral("Small sample. Treat this rate as descriptive only.")
                             : QStringLiteral("Signals used a trailing 10th-percentile threshold, with non-overlapping "
                                              "evaluation periods.");
    return content;
}

VolatilitySection::VolatilitySection(const VolatilityContent& content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(17);
    stack->addWidget(eyebrow(QStringLiteral("VOLATILITY COMPRESSION"), this));
    // With no result, only the heading and this note are shown.
    if (!content.available) {
        stack->addWidget(detailLine({QStringLiteral("Not enough valid daily observations for volatility. At least 100 "
                                                    "daily prices are typically needed."),
                                     Palette::muted},
                                    12, this));
        return;
    }

    auto* percentile = new QHBoxLayout;
    percentile->addWidget(new DetailLabel(content.percentile, 45, QFont::Medium, content.percentileColor, this), 0,
                          Qt::AlignBaseline);
    percentile->addWidget(new DetailLabel(QStringLiteral("percentile"), 12, QFont::Normal, Palette::muted, this), 0,
                          Qt::AlignBaseline);
    percentile->addStretch(1);
    stack->addLayout(percentile);
    stack->addWidget(new PercentileGauge(content.percentileValue, this));

    auto* ends = new QHBoxLayout;
    // A stretch after QUIET only pushes ACTIVE to the right edge.
    for (const auto& word : {QStringLiteral("QUIET"), QStringLiteral("ACTIVE")}) {
        auto* label = new DetailLabel(word, 8, QFont::Medium, Palette::muted, this);
        label->setTracking(1);
        ends->addWidget(label);
        if (word == QStringLiteral("QUIET")) ends->addStretch(1);
    }
    stack->addLayout(ends);

    auto* history = new Sparkline(this);
    history->setValues(content.history);
    history->setColor(Palette::sky);
    history->setFixedHeight(180);
    stack->addWidget(history);

    auto* stats = new Fill(Palette::raised, this, 7, std::nullopt, 0.5);
    auto* statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(13, 13, 13, 13);
    statsRow->addWidget(statBlock(QStringLiteral("CURRENT ANN. VOL"), content.current, stats));
    statsRow->addStretch(1);
    statsRow->addWidget(statBlock(QStringLiteral("HISTORICAL MEDIAN"), content.median, stats));
    stack->addWidget(stats);

    stack->addWidget(eyebrow(QStringLiteral("WHAT FOLLOWED PAST PINCHES"), this));
    auto* pinches = new Fill(Palette::raised, this, 7, std::nullopt, 0.35);
    auto* pinchStack = new QVBoxLayout(pinches);
    pinchStack->setContentsMargins(14, 14, 14, 14);
    pinchStack->setSpacing(10);
    pinchStack->addWidget(new DetailLabel(content.expansion, 28, QFont::Medium, Palette::mint, pinches));
    pinchStack->addWidget(detailLine({content.episodes, Palette::primaryText}, 11, pinches));
    pinchStack->addWidget(detailLine({content.sampleNote, Palette::muted}, 10, pinches));
    stack->addWidget(pinches);
    stack->addWidget(
        detailLine({QStringLiteral("Low volatility does not guarantee a breakout. Bullish/bearish filters use "
                                   "separate 3-month momentum; compression has no direction."),
                    Palette::muted},
                   10, this));
}

} // namespace orvanel
