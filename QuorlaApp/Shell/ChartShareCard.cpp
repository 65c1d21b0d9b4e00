/*
 * Builds a fixed-size share card from an asset, its texts and a chart widget, and renders any
 * widget offscreen to PNG bytes. The constructor stacks the card's rows from top to bottom. The
 * newsletter variant drops the brand header, the asset name, the note, the data footer and the
 * disclaimer, and gives the chart 540 pixels of height instead of 380. The renderer holds one
 * colour scheme for the whole render, lays the view out without showing it, paints it onto a
 * background-filled image at one pixel per point and encodes PNG. It throws a DataError if any
 * step fails.
 */
#include "Shell/ChartShareCard.hpp"

#include "Models/QtText.hpp"
#include "Widgets/BrandLogo.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/DataError.hpp"
#include "Store/DataFreshness.hpp"
#include "Store/Dates.hpp"
#include "Store/ProductConfiguration.hpp"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orvanel {
namespace {

constexpr int kWidth = 1200, kHeight = 800;

DetailLabel* label(const QString& value, double size, QFont::Weight weight, AdaptiveColor color, QWidget* parent) {
    return new DetailLabel(value, size, weight, color, parent);
}

} // namespace

QString ChartShareCard::dataLine(const quorla::Asset& asset, quorla::Date date) {
    // A standard asset gives "Data through <date> · <source>"; a demo asset gets "DEMO · " in
    // front.
    return (asset.isDemo ? QStringLiteral("DEMO \u00B7 ") : QString()) + QStringLiteral("Data through ") +
           QString::fromStdString(quorla::Dates::string(date)) + QStringLiteral(" \u00B7 ") +
           QString::fromStdString(asset.source);
}

ChartShareCard::ChartShareCard(const quorla::Asset& asset, const QString& title, const QString& summary,
                               const QString& note, quorla::Date date, QWidget* chart, bool newsletter,
                               quorla::Date referenceDate, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(36, 36, 36, 36);
    stack->setSpacing(18);

    if (!newsletter) {
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(new BrandLogo(36, this));
        header->addWidget(label(QStringLiteral("Orvanel"), 22, QFont::DemiBold, Palette::primaryText, this));
        header->addStretch(1);
        // Only the host of the configured website appears, without its scheme or path.
        header->addWidget(
            label(QUrl(qtext(quorla::ProductConfiguration::website)).host(), 17, QFont::Normal, Palette::muted, this));
        stack->addLayout(header);
    }

    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(label(QString::fromStdString(asset.symbol), 34, QFont::DemiBold, Palette::primaryText, this),
                        0, Qt::AlignBaseline);
    if (!newsletter) {
        auto* name = label(QString::fromStdString(asset.name), 18, QFont::Normal, Palette::muted, this);
        // An ignored width lets a long name give up space instead of widening the row past the
        // fixed card.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        identity->addWidget(name, 1, Qt::AlignBaseline);
    } else {
        identity->addStretch(1);
    }
    identity->addWidget(label(QString::fromStdString(asset.currency), 16, QFont::Normal, Palette::muted, this), 0,
                        Qt::AlignBaseline);
    stack->addLayout(identity);

    stack->addWidget(label(title, 22, QFont::Medium, Palette::primaryText, this));
    auto* summaryLabel = label(summary, 16, QFont::Normal, Palette::muted, this);
    summaryLabel->setLineLimit(2);
    stack->addWidget(summaryLabel);

    // Reparenting makes the card own the chart, so the chart is destroyed with the card.
    chart->setParent(this);
    chart->setFixedHeight(newsletter ? 540 : 380);
    stack->addWidget(chart);

    if (!newsletter) {
        stack->addWidget(detailLine({note, Palette::muted}, 14, this));
        stack->addStretch(1);
        stack->addWidget(paletteRule(Qt::Horizontal, this));
        auto* footer = new QHBoxLayout;
        footer->addWidget(label(dataLine(asset, date), 13, QFont::Normal, Palette::primaryText, this));
        footer->addStretch(1);
        // Whether the stale-data label appears depends on the referenceDate the caller passes in,
        // not on a clock read here.
        if (quorla::DataFreshness::needsUpdate(asset, referenceDate))
            footer->addWidget(label(QStringLiteral("Older data \u00B7 update needed"), 13, QFont::Normal,
                                    SystemColors::orange, this));
        stack->addLayout(footer);
        stack->addWidget(label(QStringLiteral("Research only. Historical scenarios and chart formations do not predict "
                                              "or guarantee future returns."),
                               13, QFont::Normal, Palette::muted, this));
    } else {
        stack->addStretch(1);
    }
}

void ChartShareCard::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

namespace ChartShareRenderer {

QByteArray png(QWidget& view, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    // The override is scoped, so it ends on return or on the throw below. Every colour resolved
    // during layout and painting uses the requested scheme.
    AppearanceState::ScopedOverride appearance(dark);
    // Laid out without a window on screen, so the render does not depend on the display's scale.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Outer layouts first, so that every nested one is laid out in its final size before the render.
    if (view.layout()) view.layout()->activate();
    for (auto* child : view.findChildren<QWidget*>())
        if (child->layout()) child->layout()->activate();
    // The image takes the view's logical size at a pixel ratio of 1, so the 1200 × 800 card gives
    // a 1200 × 800 PNG.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // The image is prefilled with the ink colour, so any pixel the widgets leave unpainted comes
    // out as background rather than transparent.
    image.fill(Palette::ink.resolve(dark));
    {
        QPainter painter(&image);
        // Only DrawChildren is passed, so widget window backgrounds are not drawn and the fill
        // above shows through.
        view.render(&painter, {}, {}, QWidget::DrawChildren);
    }
    view.hide();
    QByteArray data;
    QBuffer buffer(&data);
    // A null image, a buffer that will not open, a failed encode and empty output all become the
    // same user-facing DataError.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || data.isEmpty())
        throw quorla::DataError::invalid("The chart image could not be created. Please try again.");
    return data;
}

QByteArray png(const ChartShareRequest& request, ColorScheme scheme, quorla::Date referenceDate) {
    // The widget returned by request.chart() becomes a child of this stack-allocated card and is
    // destroyed with it once the PNG is made.
    ChartShareCard card(request.asset, request.title, request.summary, request.note, request.date, request.chart(),
                        false, referenceDate);
    return png(card, scheme);
}

} // namespace ChartShareRenderer
} // namespace orvanel
