#pragma once

// Qt before the core: moc parses the standard library's concepts header only after Qt's own.
#include <QWidget>

#include "Detail/PatternPalette.hpp"
#include "Widgets/Palette.hpp"

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SignalSummary.hpp"
#include "Store/Horizon.hpp"

#include <optional>
#include <vector>

class QAbstractButton;

namespace orvanel {

// One direction's historical agreement: its rate, the raw count beneath and the 95% reference interval.
struct AgreementColumn {
    QString caption;   // "BULLISH HISTORICAL AGREEMENT"
    QString rate;      // "60.0%"
    AdaptiveColor color;
    QString counts;    // "3/5 raw outcomes · weighted above"
    std::optional<QString> interval; // "95% reference: 12.3%–45.6%"
};

// One analog's part of the weight bar.
struct AgreementSegment {
    double weight = 0; // 0 for a weight that is not a finite number
    AdaptiveColor color;
    QString help;      // "XLE: +4.20%; weight 23.5%"
};

// One row of the outcome list.
struct AgreementOutcome {
    QString position;  // "01"
    QString symbol;
    QString period;    // "2019-02-01 → 2019-07-31"
    QString weight;    // "23.5% wt"
    PaletteEntry weightColor;
    QString projected; // "+4.20%"
    AdaptiveColor projectedColor;
};

// Every text and colour of the direction and historical-agreement card.
struct PatternAgreementContent {
    QString header; // "5 paths · next 6M"
    struct Signal {
        QString rise, fall;
    };
    std::optional<Signal> signal;
    // Shown instead of the agreement block when the analogs or their weights are missing.
    std::optional<QString> notice;
    AgreementColumn bullish, bearish;
    QString effectivePeers, effectivePeriods, flat;
    std::vector<AgreementSegment> segments;
    std::optional<QString> warning;
    QString intervalNote;
    QString outcomesTitle; // "Inspect weights and all 5 outcomes"
    std::vector<AgreementOutcome> outcomes;
};

PatternAgreementContent patternAgreementContent(const quorla::PatternResult& pattern, quorla::Horizon forecast,
                                                const std::optional<quorla::SignalSummary>& signal);

// Widths of the weight bar's segments in a bar of `width` with 2-point gaps between them.
std::vector<double> agreementSegmentWidths(const std::vector<AgreementSegment>& segments, double width);

// The card that tells which way the analogs lean and how much evidence stands behind that.
class PatternAgreementView : public QWidget {
    Q_OBJECT
public:
    PatternAgreementView(const quorla::PatternResult& pattern, quorla::Horizon forecast,
                         const std::optional<quorla::SignalSummary>& signal, QWidget* parent = nullptr);

    const PatternAgreementContent& content() const { return content_; }
    // Null without an agreement block.
    QAbstractButton* outcomesToggle() const { return outcomesToggle_; }
    QWidget* outcomesList() const { return outcomes_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PatternAgreementContent content_;
    QAbstractButton* outcomesToggle_ = nullptr;
    QWidget* outcomes_ = nullptr;
};

} // namespace orvanel
