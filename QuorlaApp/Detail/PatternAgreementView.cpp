/*
 * Shows how the pattern's kept historical analogs agree on direction. patternAgreementContent
 * first turns the PatternResult and optional signal into strings and colours. When there are no
 * outcomes, or the weights do not pair up with the kept analogs, it returns a notice instead.
 * PatternAgreementView stores that content and builds its widgets from it: probability columns,
 * bullish and bearish agreement columns, sample figures, a weight bar, notes, and a collapsed
 * outcome list opened by a disclosure button. agreementSegmentWidths is shared by the weight bar's
 * painting and its tooltip hit test, so both work from the same geometry.
 */
#include "Detail/PatternAgreementView.hpp"

#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/ReadableToolTip.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/Dates.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace orvanel {
namespace {

using quorla::AgreementDirection;

AdaptiveColor returnColor(double value) {
    if (value > 0) return Palette::mint;
    if (value < 0) return Palette::down;
    // NaN fails both comparisons above and lands here as well.
    return Palette::muted; // exactly 0, or not a number
}

// The counts line pairs the raw outcomes in this direction with all outcomes, e.g. "3/5 raw
// outcomes". The interval line is added only when wilson95 returns a value.
AgreementColumn column(const quorla::PatternAgreement& agreement, AgreementDirection direction, AdaptiveColor color) {
    const bool bullish = direction == AgreementDirection::bullish;
    AgreementColumn column;
    column.caption =
        bullish ? QStringLiteral("BULLISH HISTORICAL AGREEMENT") : QStringLiteral("BEARISH HISTORICAL AGREEMENT");
    column.rate = percentText(agreement.rate(direction));
    column.color = color;
    column.counts = QString::number(bullish ? agreement.bullish() : agreement.bearish()) + QLatin1Char('/') +
                    QString::number(agreement.count()) + QStringLiteral(" raw outcomes \u00B7 weighted above");
    if (const auto interval = agreement.wilson95(direction))
        column.interval = QStringLiteral("95% reference: ") + percentText(interval->lower) + QStringLiteral("\u2013") +
                          percentText(interval->upper);
    return column;
}

QString countText(const char* pattern, double value) {
    // For a non-finite value, the number is replaced by dashText() and the format's text from its
    // first space onward is kept. For example, "%.1f effective peers" becomes the dash followed by
    // " effective peers". Every format passed in has a space after its number directive.
    return std::isfinite(value) ? fixedText(pattern, value) : dashText() + QString::fromUtf8(std::strchr(pattern, ' '));
}

// A disclosure title: a mint triangle that points right while collapsed and down while expanded.
class DisclosureButton : public QAbstractButton {
public:
    DisclosureButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        // The button is checkable, so its toggled signal can drive the outcome list's visibility,
        // and its checked state selects the arrow's direction.
        setCheckable(true);
        QFont titleFont = font();
        titleFont.setPixelSize(11);
        setFont(titleFont);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The 18 pixels cover the arrow and match the text offset used in paintEvent. The extra 4
        // pixels add vertical room.
        return {metrics.horizontalAdvance(text()) + 18, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double middle = height() / 2.0;
        QPainterPath arrow;
        // Checked means expanded, which draws a downward triangle. Unchecked draws one pointing
        // right.
        if (isChecked()) {
            arrow.moveTo(1, middle - 2.5);
            arrow.lineTo(9, middle - 2.5);
            arrow.lineTo(5, middle + 2.5);
        } else {
            arrow.moveTo(3, middle - 4);
            arrow.lineTo(8, middle);
            arrow.lineTo(3, middle + 4);
        }
        arrow.closeSubpath();
        painter.fillPath(arrow, Palette::mint.resolve());
        painter.setPen(Palette::primaryText.resolve());
        painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The analogs' weights side by side, each in the colour of its outcome's sign, with its figures as tooltip.
class WeightBar : public QWidget {
public:
    WeightBar(std::vector<AgreementSegment> segments, QWidget* parent)
        : QWidget(parent), segments_(std::move(segments)) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Widths are recomputed from the current width on every paint. Each segment is followed by
        // a 2-pixel gap, the same gaps agreementSegmentWidths subtracts.
        const auto widths = agreementSegmentWidths(segments_, width());
        double x = 0;
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(x, 0, widths[i], height()), 2, 2);
            painter.fillPath(shape, segments_[i].color.resolve());
            x += widths[i] + 2;
        }
    }
    // Only tooltip events are handled here. The cursor is found with the same left-to-right walk
    // used for painting. When it is in a gap or past the last segment, the tooltip is hidden, and
    // the event is still accepted.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto widths = agreementSegmentWidths(segments_, width());
        double x = 0;
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            if (help->pos().x() >= x && help->pos().x() < x + widths[i]) {
                QToolTip::showText(help->globalPos(), ReadableToolTip::text(segments_[i].help), this);
                return true;
            }
            x += widths[i] + 2;
        }
        QToolTip::hideText();
        return true;
    }

private:
    std::vector<AgreementSegment> segments_;
};

DetailLabel* text(const QString& value, double size, AdaptiveColor color, QWidget* parent,
                  QFont::Weight weight = QFont::Normal) {
    return new DetailLabel(value, size, weight, color, parent);
}

QVBoxLayout* directionColumn(const AgreementColumn& content, QWidget* parent) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(5);
    stack->addWidget(text(content.caption, 8, Palette::muted, parent));
    stack->addWidget(text(content.rate, 23, content.color, parent, QFont::Medium));
    stack->addWidget(text(content.counts, 10, Palette::muted, parent));
    if (content.interval) stack->addWidget(text(*content.interval, 9, Palette::muted, parent));
    stack->addStretch(1); // top-aligned beside a taller neighbour
    return stack;
}

// Position (20), symbol (55) and projected return (64) have fixed widths, so rows line up. The
// weight takes the analog's palette colour and opacity.
QWidget* outcomeRow(const AgreementOutcome& outcome, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    const auto cell = [row](const QString& value, AdaptiveColor color, QFont::Weight weight = QFont::Normal) {
        auto* label = new DetailLabel(value, 10, weight, color, row);
        label->setMonospaced(true);
        return label;
    };
    auto* position = cell(outcome.position, Palette::muted);
    position->setFixedWidth(20);
    position->setAlignment(Qt::AlignCenter);
    layout->addWidget(position);
    auto* symbol = cell(outcome.symbol, Palette::primaryText, QFont::DemiBold);
    symbol->setFixedWidth(55);
    layout->addWidget(symbol);
    layout->addWidget(cell(outcome.period, Palette::muted));
    layout->addStretch(1);
    auto* weight = cell(outcome.weight, outcome.weightColor.color);
    weight->setColor(outcome.weightColor.color, outcome.weightColor.opacity);
    layout->addWidget(weight);
    auto* projected = cell(outcome.projected, outcome.projectedColor);
    projected->setFixedWidth(64);
    projected->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(projected);
    return row;
}

} // namespace

PatternAgreementContent patternAgreementContent(const quorla::PatternResult& pattern, quorla::Horizon forecast,
                                                const std::optional<quorla::SignalSummary>& signal) {
    const auto& agreement = pattern.agreement;
    PatternAgreementContent content;
    content.header = QString::number(agreement.count()) + QStringLiteral(" paths \u00B7 next ") +
                     QString::fromStdString(quorla::label(forecast));
    // The probabilities are set only when a signal summary is given. The view shows the
    // probability block only in that case.
    if (signal) content.signal = {percentText(signal->bullishProbability), percentText(signal->bearishProbability)};

    const auto& kept = agreement.matches();
    const auto& weights = agreement.weights();
    // With no outcomes, or with weights that do not pair one-to-one with kept analogs, only the
    // header, the signal and this notice are filled. The view then stops after showing the notice.
    if (agreement.count() < 1 || weights.size() != kept.size()) {
        content.notice =
            QStringLiteral("No complete historical analog outcomes are available for this window and pool.");
        return content;
    }

    content.bullish = column(agreement, AgreementDirection::bullish, Palette::mint);
    content.bearish = column(agreement, AgreementDirection::bearish, Palette::down);
    // Effective counts can be non-finite, so they go through countText rather than fixedText
    // directly.
    content.effectivePeers = countText("%.1f effective peers", agreement.effectiveCount());
    content.effectivePeriods = countText("%.1f effective periods", agreement.outcomeEffectiveCount());
    content.flat = QString::number(agreement.flat()) + QStringLiteral(" flat outcomes");

    // A kept analog takes the colour of its place among the pattern's matches, as in the chart.
    std::unordered_map<std::string, std::size_t> positions;
    // For a repeated id, emplace keeps the first position. A kept analog not found among the
    // matches falls back to its index in the kept list.
    for (std::size_t i = 0; i < pattern.matches.size(); ++i) positions.emplace(pattern.matches[i].id(), i);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& analog = kept[i];
        const double weight = weights[i];
        const double projected = analog.projectedReturn();
        const QString symbol = QString::fromStdString(analog.symbol);
        // A negative or non-finite weight is drawn as 0 so no segment gets a negative width. The
        // tooltip still shows the raw weight.
        content.segments.push_back({std::isfinite(weight) ? std::max(0.0, weight) : 0.0, returnColor(projected),
                                    symbol + QStringLiteral(": ") + signedPercentText(projected) +
                                        QStringLiteral("; weight ") + percentText(weight)});
        const auto found = positions.find(analog.id());
        // The position is 1-based and two digits wide, so i = 0 shows as "01".
        content.outcomes.push_back({QString::asprintf("%02d", static_cast<int>(i + 1)), symbol,
                                    QString::fromStdString(quorla::Dates::string(analog.end)) +
                                        QStringLiteral(" \u2192 ") +
                                        QString::fromStdString(quorla::Dates::string(analog.futureEnd)),
                                    percentText(weight) + QStringLiteral(" wt"),
                                    PatternPalette::color(found == positions.end() ? i : found->second),
                                    signedPercentText(projected), returnColor(projected)});
    }
    // The warning appears only when the agreement is incomplete. Its wording depends on whether
    // the closest matches were used.
    if (!agreement.isComplete())
        content.warning = pattern.usesClosestMatches
                              ? QStringLiteral("Fewer than five distinct peers are available. Their scenarios remain "
                                               "visible; agreement rankings require all five.")
                              : QStringLiteral("Insufficient accepted peers; excluded from agreement rankings. These "
                                               "weights describe only the available examples and do not produce a "
                                               "forecast.");
    content.intervalNote =
        pattern.usesClosestMatches
            ? QStringLiteral("The 95% historical reference interval describes this small, weighted sample. It is not a "
                             "future win probability. Chart shading shows the range of the available peer scenarios.")
            : QStringLiteral("The 95% historical reference interval accounts approximately for unequal weights and "
                             "overlapping periods. It does not establish future probability. The chart\u2019s "
                             "available 80% target range is calibrated separately from forecast errors.");
    content.outcomesTitle =
        QStringLiteral("Inspect weights and all ") + QString::number(agreement.count()) + QStringLiteral(" outcomes");
    return content;
}

std::vector<double> agreementSegmentWidths(const std::vector<AgreementSegment>& segments, double width) {
    // Segments are separated by 2-pixel gaps, one fewer than the segment count. The max with 0
    // keeps an empty list from giving -2. Each width is the shared space times the segment's
    // weight, so the bar is filled only when the weights sum to 1. For example, with width 300 and
    // weights 0.5, 0.3 and 0.2: gaps 4, shared 296, widths 148, 88.8 and 59.2.
    const double gaps = 2.0 * static_cast<double>(std::max<std::ptrdiff_t>(0, std::ssize(segments) - 1));
    // A bar narrower than its gaps gives every segment width 0.
    const double shared = std::max(0.0, width - gaps);
    std::vector<double> widths;
    widths.reserve(segments.size());
    for (const auto& segment : segments) widths.push_back(shared * segment.weight);
    return widths;
}

PatternAgreementView::PatternAgreementView(const quorla::PatternResult& pattern, quorla::Horizon forecast,
                                           const std::optional<quorla::SignalSummary>& signal, QWidget* parent)
    : QWidget(parent), content_(patternAgreementContent(pattern, forecast, signal)) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(15, 15, 15, 15);
    card->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = text(QStringLiteral("DIRECTION & HISTORICAL AGREEMENT"), 10, Palette::mint, this, QFont::DemiBold);
    title->setSymbolImage(QStringLiteral("chart.bar.xaxis"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(text(content_.header, 10, Palette::muted, this));
    card->addLayout(header);

    if (content_.signal) {
        auto* probabilities = new QHBoxLayout;
        probabilities->setSpacing(28);
        // Each entry pairs a caption with its value text and colour: rise in mint, fall in down.
        const std::pair<QString, std::pair<QString, AdaptiveColor>> columns[] = {
            {QStringLiteral("ESTIMATED RISE PROBABILITY"), {content_.signal->rise, Palette::mint}},
            {QStringLiteral("ESTIMATED FALL PROBABILITY"), {content_.signal->fall, Palette::down}}};
        for (const auto& [caption, value] : columns) {
            auto* stack = new QVBoxLayout;
            stack->setSpacing(5);
            stack->addWidget(text(caption, 8, Palette::muted, this));
            stack->addWidget(text(value.first, 24, value.second, this, QFont::Medium));
            probabilities->addLayout(stack);
        }
        probabilities->addStretch(1);
        card->addLayout(probabilities);
        card->addWidget(
            detailLine({QStringLiteral("Estimated from trailing momentum, risk and market context; calibrated "
                                       "on later historical outcomes. Direction probabilities and the central "
                                       "price scenario are separate estimates and can disagree."),
                        Palette::muted},
                       10, this));
        card->addWidget(paletteRule(Qt::Horizontal, this));
    }

    // On this path the constructor returns before creating the direction columns, weight bar,
    // toggle and outcome list, so outcomesToggle_ and outcomes_ are not assigned here.
    if (content_.notice) {
        card->addWidget(text(*content_.notice, 11, Palette::muted, this));
        return;
    }

    auto* directions = new QHBoxLayout;
    directions->setSpacing(25);
    directions->addLayout(directionColumn(content_.bullish, this));
    directions->addLayout(directionColumn(content_.bearish, this));
    directions->addStretch(1);
    auto* sample = new QVBoxLayout;
    sample->setSpacing(6);
    sample->addWidget(text(QStringLiteral("INFORMATION IN THIS SAMPLE"), 8, Palette::muted, this), 0, Qt::AlignRight);
    sample->addWidget(text(content_.effectivePeers, 11, Palette::primaryText, this, QFont::Medium), 0, Qt::AlignRight);
    sample->addWidget(text(content_.effectivePeriods, 10, Palette::muted, this), 0, Qt::AlignRight);
    sample->addWidget(text(content_.flat, 10, Palette::muted, this), 0, Qt::AlignRight);
    sample->addStretch(1);
    directions->addLayout(sample);
    card->addLayout(directions);

    card->addWidget(new WeightBar(content_.segments, this));
    card->addWidget(
        detailLine({QStringLiteral("Historical agreement describes the selected analog outcomes below. It is "
                                   "not an estimated future win probability. Closer matches have more "
                                   "influence; a large return does not buy a larger vote."),
                    Palette::muted},
                   10, this));
    if (content_.warning) card->addWidget(detailLine({*content_.warning, SystemColors::orange}, 10, this));
    card->addWidget(detailLine({content_.intervalNote, Palette::muted}, 10, this));

    auto* toggle = new DisclosureButton(content_.outcomesTitle, this);
    outcomesToggle_ = toggle;
    card->addWidget(toggle, 0, Qt::AlignLeft);
    outcomes_ = new QWidget(this);
    auto* rows = new QVBoxLayout(outcomes_);
    rows->setContentsMargins(0, 9, 0, 0);
    rows->setSpacing(7);
    for (const auto& outcome : content_.outcomes) rows->addWidget(outcomeRow(outcome, outcomes_));
    // The list starts hidden while the toggle starts unchecked, so they agree. The connection
    // below keeps them in step.
    outcomes_->setVisible(false);
    card->addWidget(outcomes_);
    connect(toggle, &QAbstractButton::toggled, outcomes_, &QWidget::setVisible);
}

void PatternAgreementView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the card background is painted: a rounded rectangle of radius 8 in the raised colour,
    // resolved with 0.45. The children draw everything else.
    fillRoundedRect(painter, QRectF(rect()), 8, Palette::raised.resolve(0.45));
}

} // namespace orvanel
