#pragma once

#include "Shell/ChartShareSheet.hpp"
#include "Widgets/ChartShareRequest.hpp"
#include "Widgets/PaintedControls.hpp"

#include <QPointer>

namespace orvanel {

// "Share on X": renders the request's card in the current appearance, prepares the post and opens the
// share sheet; a render failure shows "Could not prepare chart" with its reason.
class ChartShareButton : public ChipButton {
    Q_OBJECT
public:
    ChartShareButton(std::function<ChartShareRequest()> request, AdaptiveColor tone, ChartShareServices services,
                     QWidget* parent = nullptr);

    // The sheet of the last press, while it is open.
    ChartShareSheet* sheet() const { return sheet_; }
    void share();

private:
    std::function<ChartShareRequest()> request_;
    ChartShareServices services_;
    QPointer<ChartShareSheet> sheet_;
};

} // namespace orvanel
