#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Acquisition/OnchainRecords.hpp"
#endif

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace orvanel {

// What the detail pane shows one token with.
struct OnchainDetailInputs {
    // Shared with the charts, which may draw it off the interface thread.
    std::shared_ptr<const quorla::OnchainToken> token;
    std::string timeframe = "1H";
    bool logarithmic = false;
    std::string patternChoice = "auto";
    std::optional<std::string> detailError;
    quorla::Date now;
    bool explanationOpen = false;
};

// The selected token: header, contract, setup, facts, chart with its controls, volume, evidence, risk
// notes, pool link, snapshot line and the screen's explanation. It keeps no state; its controls report.
class OnchainDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit OnchainDetailPane(const OnchainDetailInputs& inputs, QWidget* parent = nullptr);

signals:
    void scaleChosen(bool logarithmic);
    void overlayChosen(const std::string& choice);
    void explanationToggled(bool open);
};

} // namespace orvanel
