/*
 * Lets the footer's text be computed from plain model values and checked without a widget. Footer
 * holds the AppModel by reference, so the model must outlive it. content() exposes what the footer
 * currently shows.
 */
#pragma once

#include "Models/Screen.hpp"

#include <QString>
#include <QWidget>

#include <string>

namespace orvanel {

class AppModel;
class ChipButton;
class PaintedText;

// What the footer shows for the model's state.
struct FooterContent {
    bool working = false; // orange dot, else mint
    QString message;
    QString messageToolTip;
    // True only while syncing. It shows the button that opens the download sheet.
    bool showsViewDownload = false;
    QString note;
};

FooterContent footerContent(Screen screen, bool busy, bool syncing, const std::string& syncMessage,
                            const std::string& status, bool demoMode, const std::string& statusToolTip = {});

// The status line under every screen.
class Footer : public QWidget {
    Q_OBJECT
public:
    explicit Footer(AppModel& model, QWidget* parent = nullptr);

    // The reference points at the member that each refresh overwrites, so it always reads the
    // latest content.
    const FooterContent& content() const { return content_; }
    QWidget* viewDownloadButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    FooterContent content_;
    QWidget* dot_;
    PaintedText* message_;
    ChipButton* viewDownload_;
    PaintedText* note_;
};

} // namespace orvanel
