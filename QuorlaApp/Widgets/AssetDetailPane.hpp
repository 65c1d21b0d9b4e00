#pragma once

#include "Widgets/ConfluenceDetail.hpp"
#include "Widgets/MarketQuoteView.hpp"

#include "Screening/ScreenResult.hpp"

#include <QScrollArea>

#include <functional>
#include <optional>

namespace orvanel {

// The asset detail pane as a screen beside its list sees it; the window supplies the pane itself, so a
// screen needs no other screen's folder.
class AssetDetailPane : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    virtual void setResult(quorla::ScreenResult result) = 0;
    virtual void setConfluence(std::optional<ConfluenceDetail> confluence) = 0;
    virtual void setQuotes(MarketQuoteRows quotes) = 0;
};

// Makes the pane for a first result, inside `parent`.
using AssetDetailPaneMaker = std::function<AssetDetailPane*(const quorla::ScreenResult& result, QWidget* parent)>;

} // namespace orvanel
