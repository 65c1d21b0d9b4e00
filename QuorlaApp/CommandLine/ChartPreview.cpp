/*
 * Turns one asset's closest-pattern result into a fixed-width image card. chartPreviewContent
 * derives every text of the card from its inputs, with no widgets involved. The ChartPreview
 * constructor lays those texts out around a projection chart, one chip per match, and the
 * agreement and evidence views. render then sizes the widget for its fixed width and paints it
 * straight into an image without the widget ever being shown.
 */
#include "CommandLine/ChartPreview.hpp"

#include "Detail/PatternAgreementView.hpp"
#include "Detail/PatternPalette.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Models/QtText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PatternEvidenceView.hpp"
#include "Widgets/SharedViews.hpp"

#include "Store/Dates.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvanel {
namespace {

using quorla::Horizon;

// Formats a date with the Dates store's format and converts it to a Qt string.
QString day(quorla::Date date) { return qtext(quorla::Dates::string(date)); }

// A chip's rounded tint in its analog's colour.
class ChipFrame : public QWidget {
public:
    // position selects the analog's colour from PatternPalette, the same index that tints the
    // chip's heading.
    ChipFrame(std::size_t position, QWidget* parent) : QWidget(parent), position_(position) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Draws a rounded rectangle with radius 8, filled with the analog colour resolved with
        // true and 0.06, a faint wash behind the chip's text.
        fillRoundedRect(painter, QRectF(rect()), 8, PatternPalette::color(position_).resolve(true, 0.06));
    }

private:
    std::size_t position_;
};

// Lays out four rows: the numbered heading with its similarity, the name, the monospaced period,
// and the six-month projection in its sign colour. The labels get no parent here; adding them to
// the frame's layouts reparents them to the frame.
QWidget* chip(const ChartPreviewChip& content, QWidget* parent) {
    auto* frame = new ChipFrame(content.position, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(8);
    const auto& tint = PatternPalette::color(content.position).color;

    auto* first = new QHBoxLayout;
    first->addWidget(new DetailLabel(content.heading, 12, QFont::DemiBold, tint));
    first->addStretch(1);
    first->addWidget(new DetailLabel(content.similarity, 12, QFont::DemiBold, Palette::muted));
    column->addLayout(first);
    column->addWidget(new DetailLabel(content.name, 12, QFont::Normal, Palette::primaryText));
    auto* period = new DetailLabel(content.period, 10, QFont::Normal, Palette::muted);
    period->setMonospaced(true);
    column->addWidget(period);
    auto* last = new QHBoxLayout;
    last->addWidget(new DetailLabel(QStringLiteral("Following 6 months"), 10, QFont::Normal, Palette::muted));
    last->addStretch(1);
    last->addWidget(new DetailLabel(content.projected, 16, QFont::Medium, content.projectedColor));
    column->addLayout(last);
    return frame;
}

} // namespace

ChartPreviewContent chartPreviewContent(const quorla::Asset& asset, const quorla::PatternResult& pattern,
                                        quorla::ChartScale scale) {
    ChartPreviewContent content;
    const auto symbol = qtext(asset.symbol);
    content.title = symbol + QStringLiteral(" \u00b7 Historical matches & projections");
    // Uses the scale's raw name in upper case, so linear gives "6M → 6M   ·   LINEAR".
    content.horizons =
        QStringLiteral("6M \u2192 6M   \u00b7   ") + qtext(std::string(quorla::rawValue(scale))).toUpper();
    content.legend = QStringLiteral("Observed: ") + symbol +
                     QStringLiteral(" \u00b7 Colors: weighted analogs \u00b7 Green: estimate \u00b7 Band: peer scenario range");
    content.source = QStringLiteral("Source: ") + qtext(asset.source) + QStringLiteral(" \u00b7 as of ") +
                     (asset.bars.empty() ? QString() : day(asset.bars.back().date));
    content.note = QStringLiteral("Historical paths rebased to the latest ") + symbol +
                   QStringLiteral(" price. History and projection share one proportional calendar-time axis. "
                                  "Scenarios are not probabilities.");
    // Makes one chip per match, in the result's order, and position i ties chip i to palette
    // colour i.
    for (std::size_t i = 0; i < pattern.matches.size(); ++i) {
        const auto& match = pattern.matches[i];
        ChartPreviewChip chip;
        chip.position = i;
        // For i = 0 this gives "01   MSFT"; the leading zero is a fixed prefix, not padding.
        chip.heading = QStringLiteral("0") + QString::number(i + 1) + QStringLiteral("   ") + qtext(match.symbol);
        // Strict metrics take precedence: a correlation of 0.912 reads "91.2% shape", otherwise a
        // similarity of 0.9 reads "0.9 similarity".
        chip.similarity = match.strictMetrics ? fixedText("%.1f%% shape", match.strictMetrics->correlation * 100)
                                              : fixedText("%.1f similarity", match.similarity);
        chip.name = qtext(match.name);
        chip.period = day(match.start) + QStringLiteral(" \u2192 ") + day(match.end);
        const double projected = match.projectedReturn();
        // A projected return of 0.042 reads "+4.20%"; a NaN or infinite value shows the dash
        // instead.
        chip.projected = std::isfinite(projected) ? fixedText("%+.2f%%", projected * 100) : dashText();
        // A zero return counts as up; a NaN fails the comparison and gets the down colour.
        chip.projectedColor = projected >= 0 ? Palette::mint : Palette::down;
        content.chips.push_back(chip);
    }
    return content;
}

ChartPreview::ChartPreview(const quorla::Asset& asset, const quorla::PatternResult& pattern, quorla::ChartScale scale,
                           const std::optional<quorla::SignalSummary>& signal, QWidget* parent)
    : QWidget(parent) {
    const auto content = chartPreviewContent(asset, pattern, scale);
    // render lays the card out against this fixed width, and the content decides the height.
    setFixedWidth(kWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(30, 30, 30, 30);
    stack->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(7);
    auto* kicker = new DetailLabel(QStringLiteral("ORVANEL / PATTERN MATCH"), 10, QFont::DemiBold, Palette::mint);
    kicker->setTracking(2);
    titles->addWidget(kicker);
    titles->addWidget(new DetailLabel(content.title, 26, QFont::DemiBold, Palette::primaryText));
    header->addLayout(titles);
    header->addStretch(1);
    auto* horizons = new DetailLabel(content.horizons, 12, QFont::Medium, Palette::muted);
    horizons->setMonospaced(true);
    header->addWidget(horizons, 0, Qt::AlignBottom);
    stack->addLayout(header);

    auto* chart = new ProjectionChart(this);
    chart->setData(pattern, asset);
    chart->setForecast(Horizon::sixMonths);
    chart->setScale(scale);
    chart->setShowHistorical(true);
    chart->setFixedHeight(405);
    stack->addWidget(chart);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(18);
    for (const auto& entry : content.chips) chips->addWidget(chip(entry, this), 1);
    stack->addLayout(chips);

    auto* legend = new QHBoxLayout;
    legend->addWidget(new DetailLabel(content.legend, 10, QFont::Normal, Palette::muted));
    legend->addStretch(1);
    legend->addWidget(new DetailLabel(content.source, 10, QFont::Normal, Palette::muted));
    stack->addLayout(legend);
    auto* note = new DetailLabel(content.note, 10, QFont::Normal, Palette::muted);
    note->setWrapping(true);
    stack->addWidget(note);

    // The signal is optional and passed through unchanged; the chart preview mode passes none.
    stack->addWidget(new PatternAgreementView(pattern, Horizon::sixMonths, signal, this));
    stack->addWidget(new PatternEvidenceView(this));
}

QImage ChartPreview::render() {
    // The dark appearance holds for the scope of render, whatever the caller's appearance is.
    const AppearanceState::ScopedOverride dark(true);
    // Laid out without ever being shown: the card is drawn straight into an image.
    ensurePolished();
    // The first activation settles size hints. The height then comes from height-for-width when
    // the layout supports it, as wrapping labels need, else from the size hint. The second
    // activation places the children at the final size.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : sizeHint().height();
    resize(kWidth, height);
    layout()->activate();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A ratio of 1 with the widget's size in pixels gives one pixel per point.
    image.setDevicePixelRatio(1);
    // The image is filled with ink first because the widget is rendered with DrawChildren only,
    // without the window-background flag.
    image.fill(Palette::ink.resolve(true));
    QPainter painter(&image);
    this->QWidget::render(&painter, {}, {}, QWidget::DrawChildren);
    painter.end();
    return image;
}

// On screen the widget fills itself with ink in the current appearance; during render the override
// makes that the dark ink.
void ChartPreview::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
