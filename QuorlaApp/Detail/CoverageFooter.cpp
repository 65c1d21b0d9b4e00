/*
 * Builds the data-coverage footer for an asset. coverageContent turns the asset's history into a
 * years figure, a first-to-last date range, and a list of provenance and warning lines.
 * CoverageFooter::setAsset clears its layout and rebuilds labels from that content on every call.
 * The content function takes the current date and locale as arguments, so it can be evaluated for
 * any moment; setAsset passes today's date and the default locale. legendEntry and statBlock are
 * separate helpers that build small caption widgets for chart legends and figures.
 */
#include "Detail/CoverageFooter.hpp"

#include "Widgets/SystemColors.hpp"

#include "Store/DataFreshness.hpp"
#include "Store/Dates.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {
namespace {

QString dayText(quorla::Date date) { return QString::fromStdString(quorla::Dates::string(date)); }

// Clears OmitGroupSeparator on a copy so counts are always grouped, whatever options the caller's
// locale carries; for example, 12345 shows as 12,345 in an English locale.
QString groupedCount(std::int64_t count, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qlonglong>(count));
}

// A fixed 4 by 4 pixel antialiased dot, filled with its colour resolved at the given opacity.
class LegendDot : public QWidget {
public:
    LegendDot(AdaptiveColor color, double opacity, QWidget* parent) : QWidget(parent), color_(color), opacity_(opacity) {
        setFixedSize(4, 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_.resolve(opacity_));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    AdaptiveColor color_;
    double opacity_;
};

} // namespace

CoverageContent coverageContent(const quorla::Asset& asset, quorla::Date now, const QLocale& locale) {
    CoverageContent content;
    // Years use one decimal, so 1.46 years shows as 1.5 YEARS.
    content.years = QString::asprintf("%.1f YEARS", asset.years());
    const bool hasBars = !asset.bars.empty();
    // An empty history shows dashes at both ends of the arrow, and the later bar-dependent lines
    // are skipped.
    content.range = (hasBars ? dayText(asset.bars.front().date) : QStringLiteral("\u2014")) + QStringLiteral(" \u2192 ") +
                    (hasBars ? dayText(asset.bars.back().date) : QStringLiteral("\u2014"));

    auto& lines = content.lines;
    // The provenance and count lines are always present. The remaining lines follow in this fixed
    // order, each only when its condition holds.
    lines.push_back({QString::fromStdString(asset.source + " \u00B7 " + asset.adjustment), Palette::muted, {}});
    lines.push_back({groupedCount(static_cast<std::int64_t>(asset.bars.size()), locale) +
                         QStringLiteral(" daily observations \u00B7 ") +
                         QString::fromStdString(std::string(quorla::label(asset.category))),
                     Palette::muted,
                     {}});
    // The download line appears only when a fetch date exists; a missing exchange timezone reads
    // as UTC.
    if (asset.fetchedAt)
        lines.push_back({QStringLiteral("Downloaded ") + dayText(*asset.fetchedAt) + QStringLiteral(" \u00B7 ") +
                             QString::fromStdString(asset.exchangeTimezone.value_or("UTC")),
                         Palette::muted,
                         {}});
    // A zero or absent skip count adds no line.
    if (asset.skippedObservations && *asset.skippedObservations >= 1)
        lines.push_back({QString::asprintf("%lld", static_cast<long long>(*asset.skippedObservations)) +
                             QStringLiteral(" unavailable provider observations were omitted."),
                         SystemColors::orange,
                         {}});
    // The futures-roll caveat needs both the commodities class and a source string of exactly
    // Yahoo Finance.
    if (asset.category == quorla::AssetClass::commodities && asset.source == "Yahoo Finance")
        lines.push_back({QStringLiteral("Yahoo futures history; rolls can create price jumps. This is not a "
                                        "back-adjusted spot series."),
                         Palette::muted,
                         {}});
    // Staleness is judged against the given now, and only when bars exist, because the line quotes
    // the last bar's date.
    if (hasBars && quorla::DataFreshness::needsUpdate(asset, now))
        lines.push_back({QStringLiteral("History is stale; signals are as of ") + dayText(asset.bars.back().date) + ".",
                         SystemColors::orange, QStringLiteral("clock.badge.exclamationmark")});
    // NaN is no price at all, so it does not count as non-positive.
    if (std::any_of(asset.bars.begin(), asset.bars.end(), [](const quorla::PriceBar& bar) { return bar.close <= 0; }))
        lines.push_back({QStringLiteral("Nonpositive prices are retained. Log-return windows crossing them are excluded."),
                         SystemColors::orange,
                         {}});
    return content;
}

// The layout is created once here and reused; setAsset empties it before each rebuild.
CoverageFooter::CoverageFooter(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(9);
}

void CoverageFooter::setAsset(const quorla::Asset& asset) {
    // Clearing first means a repeated call replaces the previous asset's widgets instead of
    // appending to them.
    clearLayout(layout_);
    // Uses today's date and the default locale for the content.
    const auto content = coverageContent(asset, quorla::Date::now());

    layout_->addWidget(paletteRule(Qt::Horizontal, this));
    layout_->addSpacing(6);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(eyebrow(QStringLiteral("DATA COVERAGE"), this));
    titleRow->addStretch(1);
    titleRow->addWidget(new DetailLabel(content.years, 8, QFont::Medium, Palette::mint, this));
    layout_->addLayout(titleRow);

    auto* range = new DetailLabel(content.range, 10, QFont::Normal, Palette::primaryText, this);
    range->setMonospaced(true);
    layout_->addWidget(range);
    for (const auto& line : content.lines) layout_->addWidget(detailLine(line, 10, this));
}

// Builds a dot followed by a single-line caption; the trailing stretch keeps both packed to the
// left.
QWidget* legendEntry(const QString& text, AdaptiveColor color, double opacity, QWidget* parent) {
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new LegendDot(color, opacity, entry), 0, Qt::AlignVCenter);
    auto* label = new DetailLabel(text, 8, QFont::Normal, Palette::muted, entry);
    // A long symbol ends in an ellipsis within the legend's column.
    label->setLineLimit(1);
    row->addWidget(label);
    row->addStretch(1);
    return entry;
}

// Stacks a small, tracked, muted caption above the value in large type. The block has no margins,
// so the caller's layout controls the spacing.
QWidget* statBlock(const QString& label, const QString& value, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* caption = new DetailLabel(label, 7, QFont::Medium, Palette::muted, block);
    caption->setTracking(0.4);
    column->addWidget(caption);
    column->addWidget(new DetailLabel(value, 17, QFont::Medium, Palette::primaryText, block));
    return block;
}

} // namespace orvanel
