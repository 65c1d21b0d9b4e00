/*
 * Turns a screen result's pattern projection into the display strings of a forecast row, then lays
 * them out in a framed widget. centralForecastContent derives the caption, signed return, implied
 * price and range text. For the coverage figure it calls measuredCoverage, which reads whichever
 * evidence set matches the pattern's variant. The two-argument overload supplies the bundled
 * evidence. CentralForecastBlock only places a prepared CentralForecastContent into three columns,
 * so all formatting choices live in the free functions. estimateNote separately describes the
 * analog and drift shares of an estimate.
 */
#include "Detail/CentralForecastBlock.hpp"

#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PriceText.hpp"

#include "Forecasting/StrictEvidence.hpp"
#include "Forecasting/WeightedEvidence.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace orvanel {
namespace {

// Uses the horizon's integer value, so horizons whose values are 6 and 3 form the strict key "6-3"
// below.
std::string monthKey(quorla::Horizon horizon) { return std::to_string(static_cast<int>(horizon)); }

// Small, tracked, muted caption shared by all three columns of the block.
DetailLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new DetailLabel(text, 9, QFont::Medium, Palette::muted, parent);
    label->setTracking(1);
    return label;
}

} // namespace

std::optional<double> measuredCoverage(PatternVariant variant, quorla::Horizon lookback, quorla::Horizon forecast,
                                       const quorla::StrictEvidence* strict, const quorla::WeightedEvidence* weighted) {
    // Each variant reads a different evidence table, and closest matches never carry a coverage
    // figure.
    switch (variant) {
    case PatternVariant::closest: return std::nullopt;
    case PatternVariant::strict: {
        if (!strict) return std::nullopt;
        // Strict evidence is keyed by both horizons, lookback first, joined by a hyphen.
        const auto found = strict->horizons.find(monthKey(lookback) + "-" + monthKey(forecast));
        // A missing entry and an entry without range coverage both yield none.
        if (found == strict->horizons.end() || !found->second.rangeCoverage) return std::nullopt;
        return found->second.rangeCoverage->endpoint;
    }
    case PatternVariant::weighted: {
        if (!weighted) return std::nullopt;
        // Weighted evidence is keyed by the forecast horizon only; the lookback plays no part in
        // this case.
        const auto found = weighted->intervals.find(monthKey(forecast));
        if (found == weighted->intervals.end()) return std::nullopt;
        return found->second.endpointCoverage;
    }
    }
    // Reached only for a variant value outside the three handled cases.
    return std::nullopt;
}

std::optional<CentralForecastContent> centralForecastContent(const quorla::ScreenResult& result,
                                                             quorla::Horizon lookback, quorla::Horizon forecast,
                                                             const quorla::StrictEvidence* strict,
                                                             const quorla::WeightedEvidence* weighted) {
    const auto& pattern = result.pattern();
    const auto projection = pattern.projection();
    // Without a projection there is nothing to show, so the caller gets none rather than a
    // half-filled row.
    if (!projection) return std::nullopt;
    const auto& asset = result.asset();
    const double p = *projection;
    const auto variant = patternVariant(pattern);

    CentralForecastContent content;
    content.caption = QString::fromStdString(quorla::label(forecast)) + QStringLiteral(" CENTRAL FORECAST");
    content.value = signedPercentText(p);
    // NaN or infinite projections get the muted colour; zero counts as a gain and is shown in
    // mint.
    content.valueColor = !std::isfinite(p) ? Palette::muted : p >= 0 ? Palette::mint : Palette::down;
    content.priceCaption = QStringLiteral("IMPLIED PRICE \u00B7 ") + QString::fromStdString(asset.currency);
    // The projection is a fractional return, so the implied price scales the latest price by one
    // plus it: 0.042 on a latest price of 100 gives 104.2. A non-finite result shows a dash.
    const double implied = (p + 1) * asset.latest();
    content.price = std::isfinite(implied) ? priceText(implied) : dashText();
    content.rangeCaption =
        variant == PatternVariant::closest ? QStringLiteral("PEER SCENARIO RANGE") : QStringLiteral("80% TARGET RANGE");
    // Range and coverage stay none when the estimate or its endpoint range is absent, and the
    // block then shows Not available.
    if (pattern.estimate && pattern.estimate->endpointRange) {
        const auto& range = *pattern.estimate->endpointRange;
        // Range bounds are growth factors, so subtracting one turns a lower bound of 0.93 into -7%
        // and an upper bound of 1.12 into +12%.
        content.range =
            signedPercentText(range.lower - 1) + QStringLiteral(" to ") + signedPercentText(range.upper - 1);
        // Coverage is looked up only once a range exists, because it describes that range.
        const auto coverage = measuredCoverage(variant, lookback, forecast, strict, weighted);
        // Coverage arrives as a fraction, so 0.814 is written as Measured coverage: 81.4%;
        // non-finite values leave the line out.
        if (coverage && std::isfinite(*coverage))
            content.coverage = fixedText("Measured coverage: %.1f%%", *coverage * 100);
    }
    return content;
}

std::optional<CentralForecastContent> centralForecastContent(const quorla::ScreenResult& result,
                                                             quorla::Horizon lookback, quorla::Horizon forecast) {
    // bundled() may return an empty value; the pointer passed on is then null, which
    // measuredCoverage treats as no figure.
    const auto& strict = quorla::StrictEvidence::bundled();
    const auto& weighted = quorla::WeightedEvidence::bundled();
    return centralForecastContent(result, lookback, forecast, strict ? &*strict : nullptr,
                                  weighted ? &*weighted : nullptr);
}

std::optional<QString> estimateNote(const quorla::PatternResult& pattern) {
    if (!pattern.estimate) return std::nullopt;
    // A missing analog weight turns both shares into dashes. Otherwise the drift share is the
    // remainder, so an analog share of 70 gives a drift share of 30.
    const auto analog = wholePercent(pattern.estimate->analogWeight);
    const QString analogShare = analog ? QString::number(*analog) : dashText();
    const QString driftShare = analog ? QString::number(100 - *analog) : dashText();
    return QStringLiteral("Estimate uses ") + analogShare + QStringLiteral("% analog signal and ") + driftShare +
           QStringLiteral("% trailing drift anchor, fixed before final testing. Weighted analog signal: ") +
           signedPercentText(pattern.rawProjection()) + QStringLiteral(".");
}

// The row holds three vertical columns: the central value, the implied price and the range.
CentralForecastBlock::CentralForecastBlock(const CentralForecastContent& content, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(24);

    auto* central = new QVBoxLayout;
    central->setSpacing(5);
    central->addWidget(caption(content.caption, this));
    central->addWidget(new DetailLabel(content.value, 27, QFont::Medium, content.valueColor, this));
    row->addLayout(central);

    auto* price = new QVBoxLayout;
    price->setSpacing(5);
    price->addWidget(caption(content.priceCaption, this));
    price->addWidget(new DetailLabel(content.price, 21, QFont::Medium, Palette::primaryText, this));
    row->addLayout(price);

    // The stretch pushes the range column to the right edge while the value and price columns stay
    // on the left.
    row->addStretch(1);
    row->addSpacing(8);

    auto* range = new QVBoxLayout;
    range->setSpacing(6);
    range->addWidget(caption(content.rangeCaption, this), 0, Qt::AlignRight);
    // Coverage appears only beneath a range, matching how centralForecastContent fills the two
    // fields.
    if (content.range) {
        auto* text = new DetailLabel(*content.range, 12, QFont::Normal, Palette::primaryText, this);
        text->setMonospaced(true);
        range->addWidget(text, 0, Qt::AlignRight);
        if (content.coverage)
            range->addWidget(new DetailLabel(*content.coverage, 9, QFont::Normal, Palette::muted, this), 0,
                             Qt::AlignRight);
    } else {
        range->addWidget(new DetailLabel(QStringLiteral("Not available"), 11, QFont::Normal, Palette::muted, this), 0,
                         Qt::AlignRight);
    }
    row->addLayout(range);
}

void CentralForecastBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Paints the frame as a rounded rectangle of radius 8 over the whole widget, in the raised
    // colour resolved with 0.5.
    fillRoundedRect(painter, QRectF(rect()), 8, Palette::raised.resolve(0.5));
}

} // namespace orvanel
