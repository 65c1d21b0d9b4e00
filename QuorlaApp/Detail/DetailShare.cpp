/*
 * Assembles what the share card needs for the detail pane's current screen. detailShareRequest
 * picks one of three shapes. The pattern and confluence screens share a projection chart with a
 * legend from shareLegend. Requests with volatility data on the volatility screen get a sparkline
 * of recent volatility history. All other cases get a sparkline of recent closes with strength
 * figures. The chart is stored as a callable that captures copies of its data and builds a fresh
 * widget each time it is invoked. DetailShareState carries the view settings the image reproduces.
 */
#include "Detail/DetailShare.hpp"

#include "Detail/MatchWeights.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Detail/PatternPalette.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Models/QtText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/Sparkline.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {
namespace {

// Both screens show the pattern projection, so they share the scale, title and chart.
bool patternGroup(Screen screen) { return screen == Screen::pattern || screen == Screen::confluence; }

template <class T>
std::vector<T> lastValues(const std::vector<T>& values, std::size_t count) {
    // Keeps the last count elements, or all of them when fewer exist: 100 values with a count of
    // 252 returns all 100.
    return {values.end() - static_cast<std::ptrdiff_t>(std::min(values.size(), count)), values.end()};
}

QWidget* sparkline(std::vector<double> values, AdaptiveColor color) {
    auto* line = new Sparkline;
    line->setValues(std::move(values));
    line->setColor(color);
    return line;
}

QWidget* projectionWithLegend(const quorla::ScreenResult& result, const DetailShareState& state) {
    // The holder is created without a parent; the caller of the chart callable takes ownership.
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* chart = new ProjectionChart(holder);
    chart->setData(result.pattern(), result.asset());
    chart->setForecast(state.forecast);
    chart->setScale(state.scale);
    chart->setHiddenMatches(state.hiddenMatches);
    chart->setShowHistorical(state.showHistorical);
    chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // the card gives it the height
    stack->addWidget(chart, 1);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(16);
    legend->addStretch(1);
    // The legend uses the list shareLegend returns, so hidden matches are left out here as well.
    for (const auto& entry : shareLegend(result.pattern(), state.hiddenMatches)) {
        auto* label = new DetailLabel(entry.text, 13, QFont::Normal, entry.color, holder);
        // Reapplies the colour together with the entry's opacity, which the constructor call does
        // not take.
        label->setColor(entry.color, entry.opacity);
        legend->addWidget(label);
    }
    legend->addStretch(1);
    stack->addLayout(legend);
    return holder;
}

} // namespace

std::vector<ShareLegendEntry> shareLegend(const quorla::PatternResult& pattern,
                                          const std::set<std::string>& hiddenMatches) {
    std::vector<ShareLegendEntry> entries{{QStringLiteral("Observed"), Palette::primaryText}};
    // Weights are computed over all matches, so hiding a match does not shift the other matches'
    // percentages.
    const MatchWeights weights(pattern);
    for (std::size_t i = 0; i < pattern.matches.size(); ++i) {
        const auto& match = pattern.matches[i];
        // Hidden matches are skipped, but the index i still picks the weight and colour. Each
        // match therefore keeps the same colour whether or not earlier matches are hidden.
        if (hiddenMatches.contains(match.id())) continue;
        const auto weight = weights.weight(i);
        const auto& color = PatternPalette::color(i);
        entries.push_back({QString::fromStdString(match.symbol) + QLatin1Char(' ') +
                               (weight ? wholePercentText(*weight) : dashText()),
                           color.color, color.opacity});
    }
    entries.push_back({QStringLiteral("Weighted estimate"), Palette::mint});
    return entries;
}

ChartShareRequest detailShareRequest(const quorla::ScreenResult& result, const DetailShareState& state,
                                     quorla::Date now) {
    const auto& asset = result.asset();
    const auto& pattern = result.pattern();
    ChartShareRequest request;
    request.asset = asset;
    // An asset with no bars is dated by now.
    request.date = asset.bars.empty() ? now : asset.bars.back().date;
    const bool pattern_ = patternGroup(state.screen);
    const bool volatility = state.screen == Screen::volatility && result.volatility();
    // Only the pattern group follows the chosen scale; every other chart is described as linear.
    request.summary = qtext(pattern_ ? quorla::rawValue(state.scale) : quorla::rawValue(quorla::ChartScale::linear)) +
                      QStringLiteral(" scale \u00B7 ") + qtext(quorla::label(asset.category));

    if (pattern_) {
        request.title = effectiveLookbackLabel(pattern, state.lookback) + QStringLiteral(" pattern \u2192 ") +
                        QString::fromStdString(quorla::label(state.forecast)) + QStringLiteral(" scenarios");
        request.note = QString::number(pattern.matches.size()) +
                       QStringLiteral(" closest historical paths, weighted by closeness. Green: weighted estimate. "
                                      "Shading: peer scenario range, not a confidence interval.");
        if (!state.hiddenMatches.empty())
            request.note += QStringLiteral(" Some peer lines are hidden; the estimate still uses all matches.");
        // Captures result and state by value, so the chart can be built after the caller's objects
        // are gone.
        request.chart = [result, state] { return projectionWithLegend(result, state); };
        return request;
    }

    request.title = state.screen == Screen::volatility ? QStringLiteral("Volatility compression")
                                                       : QStringLiteral("Relative strength \u00B7 recent closing prices");
    // The volatility note and chart need volatility data as well as the volatility screen.
    if (volatility) {
        request.note = QStringLiteral("Current volatility: ") + oneDecimalText(result.volatility()->percentile) +
                       QStringLiteral(" percentile of this asset\u2019s history. Chart: trailing volatility "
                                      "observations. Compression does not establish the direction or timing of a "
                                      "price move.");
        // Uses at most the last 252 volatility history values.
        request.chart = [history = lastValues(result.volatility()->history, 252)] {
            return sparkline(history, Palette::sky);
        };
        return request;
    }
    QStringList entries;
    // Every strength period is listed; a period missing from the result is formatted from an empty
    // value.
    for (const auto period : quorla::kAllStrengthPeriods) {
        const auto found = result.strength().find(period);
        entries << qtext(quorla::label(period)) + QStringLiteral(": ") +
                       signedPercentText(found == result.strength().end() ? std::nullopt
                                                                          : std::optional<double>(found->second));
    }
    request.note = entries.join(QStringLiteral("   \u00B7   "));
    std::vector<double> closes;
    // The sparkline takes the last 180 closes, so fewer bars give a shorter line.
    for (const auto& bar : lastValues(asset.bars, 180)) closes.push_back(bar.close);
    request.chart = [closes = std::move(closes)] { return sparkline(closes, Palette::mint); };
    return request;
}

} // namespace orvanel
