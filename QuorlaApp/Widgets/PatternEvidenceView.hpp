#pragma once

#include "Widgets/PaintedControls.hpp"
#include "Widgets/UrlOpener.hpp"

#include <QUrl>

#include <optional>

namespace orvanel {

class ChipButton;

// What the five-closest-matches method does and does not establish, with a link to the method document
// when the application ships it. The text is the same for every look-back, forecast and peer pool.
class PatternEvidenceView : public Fill {
    Q_OBJECT
public:
    explicit PatternEvidenceView(QWidget* parent = nullptr, UrlOpener open = desktopUrlOpener());

    // The shipped method document among the application's resources, looked up anew on each call.
    static std::optional<QUrl> methodDocument();

    // Null when the document is not shipped.
    ChipButton* documentButton() const { return document_; }

private:
    ChipButton* document_ = nullptr;
};

} // namespace orvanel
