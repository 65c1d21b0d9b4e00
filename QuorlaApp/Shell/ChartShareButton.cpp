/*
 * On each click, the button asks its callback for a share request and renders the standard card in
 * the app's current dark or light scheme. It then builds the caption and opens a share sheet over
 * the window. If the render throws, a warning box shows the error's message and no sheet opens.
 */
#include "Shell/ChartShareButton.hpp"

#include "Shell/ChartShareCard.hpp"

#include "Store/DataError.hpp"

#include <QMessageBox>

namespace orvanel {

ChartShareButton::ChartShareButton(std::function<ChartShareRequest()> request, AdaptiveColor tone,
                                   ChartShareServices services, QWidget* parent)
    : ChipButton(QStringLiteral("Share on X"), QStringLiteral("square.and.arrow.up"), {}, parent),
      request_(std::move(request)), services_(std::move(services)) {
    Look look;
    look.foreground = tone;
    look.padding = {0, 0, 0, 0};
    look.style = TextStyle{10};
    setLook(look);
    setToolTip(QStringLiteral("Preview a chart image and prepared X post"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ChartShareButton::share);
}

void ChartShareButton::share() {
    const auto request = request_();
    ChartShareSnapshot snapshot;
    try {
        snapshot.png = ChartShareRenderer::png(
            request, AppearanceState::isDark() ? ColorScheme::dark : ColorScheme::light, quorla::Date::now());
    } catch (const quorla::DataError& error) {
        QMessageBox::warning(window(), QStringLiteral("Could not prepare chart"), QString::fromUtf8(error.message()));
        return;
    }
    snapshot.symbol = QString::fromStdString(request.asset.symbol);
    snapshot.caption = chartShareCaption(request.asset, request.title, request.date);
    // Only one sheet is kept: the previous one is closed first, and because it deletes itself on
    // close, the QPointer becomes null once it is gone.
    if (sheet_) sheet_->close();
    sheet_ = new ChartShareSheet(std::move(snapshot), services_, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

} // namespace orvanel
