/*
 * Prepares and draws the momentum section for one screened asset. momentumContent takes the
 * asset's last 180 closes and one row per strength period. Each row carries return text, a colour,
 * a bar fraction scaled against the largest absolute finite return, and a rank movement from the
 * caller's callback. MomentumSection turns that content into a sparkline, one line of widgets per
 * row, and a closing note. A return that is missing or not finite counts as unusable everywhere:
 * muted colour, a zero bar fraction, and whatever signedPercentText gives for no value.
 */
#include "Detail/MomentumSection.hpp"

#include "Models/QtText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/Sparkline.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

// A track in the raised colour with the period's share of the largest move laid over it.
class ReturnBar : public QWidget {
public:
    ReturnBar(double fraction, AdaptiveColor color, QWidget* parent)
        : QWidget(parent), fraction_(fraction), color_(color) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(track, Palette::raised.resolve());
        QPainterPath bar;
        // The width comes from momentumBarWidth, so even a zero fraction draws a 2-point stub over
        // the track.
        bar.addRoundedRect(QRectF(0, 0, momentumBarWidth(fraction_, width()), height()), 3, 3);
        painter.fillPath(bar, color_.resolve(0.5));
    }

private:
    double fraction_;
    AdaptiveColor color_;
};

// A period missing from the map and a non-finite value both become no value, so callers treat them
// alike.
std::optional<double> usableReturn(const quorla::ScreenResult& result, quorla::StrengthPeriod period) {
    const auto found = result.strength().find(period);
    if (found == result.strength().end() || !std::isfinite(found->second)) return std::nullopt;
    return found->second;
}

AdaptiveColor returnColor(std::optional<double> value) {
    if (!value) return Palette::muted;
    // Zero counts as a gain and is shown in mint.
    return *value >= 0 ? Palette::mint : Palette::down;
}

} // namespace

MomentumContent momentumContent(const quorla::ScreenResult& result, quorla::RankChangePeriod rankChange,
                                const std::function<RankMovement(quorla::StrengthPeriod)>& movement) {
    MomentumContent content;
    const auto& bars = result.asset().bars;
    // Taking min(size, 180) keeps the start iterator inside the vector. With 50 bars, from is
    // begin() and all 50 closes are used.
    const auto from = bars.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(bars.size(), 180));
    for (auto bar = from; bar != bars.end(); ++bar) content.closes.push_back(bar->close);
    // The sparkline's colour follows the sign of the half-year return, or is muted when that
    // return is unusable.
    content.sparklineColor = returnColor(usableReturn(result, quorla::StrengthPeriod::halfYear));

    double maxReturn = 0;
    // Only finite values compete, so one infinite or NaN return cannot flatten every other bar.
    for (const auto& [period, value] : result.strength())
        if (std::isfinite(value)) maxReturn = std::max(maxReturn, std::abs(value));
    // The 0.001 floor avoids dividing by zero when all returns are 0. For returns 0.02 and -0.05,
    // the divisor is 0.05, giving fractions 0.4 and 1.
    const double divisor = std::max(maxReturn, 0.001);
    // Rows follow kAllStrengthPeriods order and include periods absent from the strength map. The
    // movement callback is called once per period.
    for (const auto period : quorla::kAllStrengthPeriods) {
        const auto value = usableReturn(result, period);
        content.rows.push_back({period, qtext(quorla::label(period)), signedPercentText(value), returnColor(value),
                                value ? std::abs(*value) / divisor : 0, movement(period)});
    }
    content.note = QStringLiteral("Rank movement compares with ") + qtext(quorla::label(rankChange)) +
                   QStringLiteral(" earlier, using saved daily history and the currently loaded asset universe. Green "
                                  "\u2191 means a stronger position; red \u2193 means a weaker position. Search and "
                                  "watchlist filters do not renumber ranks. Each return uses the latest available "
                                  "daily close. This is cross-sectional momentum, not RSI or benchmark-relative "
                                  "alpha.");
    return content;
}

double momentumBarWidth(double fraction, double width) {
    // A fraction of 1 or more draws the full width. For example, 0.4 of 200 gives 80, while 0.005
    // of 200 gives 1 and is raised to 2.
    const double drawn = fraction < 1 ? width * fraction : width;
    return std::max(2.0, drawn);
}

MomentumSection::MomentumSection(const MomentumContent& content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(eyebrow(QStringLiteral("MOMENTUM ACROSS TIMEFRAMES"), this));
    auto* closes = new Sparkline(this);
    closes->setValues(content.closes);
    closes->setColor(content.sparklineColor);
    closes->setFixedHeight(240);
    stack->addWidget(closes);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const auto& row : content.rows) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 9, 0, 9);
        auto* label = new DetailLabel(row.label, 12, QFont::Medium, Palette::primaryText, this);
        // The label (26), value (82) and badge frame (96) have fixed widths, so the columns line
        // up across rows while the bar, with stretch 1, takes the rest.
        label->setFixedWidth(26);
        line->addWidget(label);
        line->addWidget(new ReturnBar(row.barFraction, row.color, this), 1, Qt::AlignVCenter);
        auto* value = new DetailLabel(row.returnText, 12, QFont::Medium, row.color, this);
        value->setMonospaced(true);
        value->setFixedWidth(82);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        auto* badgeCell = new QHBoxLayout;
        badgeCell->setContentsMargins(0, 0, 0, 0);
        badgeCell->addStretch(1);
        badgeCell->addWidget(new RankMovementBadge(row.movement, this));
        // Placing the badge in a fixed-width frame behind a stretch keeps badges right-aligned in
        // one column, whatever their own width.
        auto* badgeFrame = new QWidget(this);
        badgeFrame->setFixedWidth(96);
        badgeFrame->setLayout(badgeCell);
        line->addWidget(badgeFrame);
        rows->addLayout(line);
    }
    stack->addLayout(rows);
    auto* note = new DetailLabel(content.note, 10, QFont::Normal, Palette::muted, this);
    note->setWrapping(true);
    stack->addWidget(note);
}

} // namespace orvanel
