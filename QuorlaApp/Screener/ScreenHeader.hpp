#pragma once

#include "Screener/ScreenHeaderState.hpp"

#include <QWidget>

#include <functional>

namespace orvanel {

class AppModel;
class ChipButton;
class PaintedText;

// The row above every screen: title and tagline, the demo badge and the screen's actions.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    // Without `refreshData` there is no Update data button.
    ScreenHeader(AppModel& model, std::function<void()> refreshData, QWidget* parent = nullptr);

    const ScreenHeaderState& state() const { return state_; }
    ChipButton* updateButton() const { return update_; }
    ChipButton* exportButton() const { return export_; }
    ChipButton* runButton() const { return run_; }
    ChipButton* demoBadge() const { return demo_; }

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    std::function<void()> refreshData_;
    ScreenHeaderState state_;
    PaintedText* title_;
    PaintedText* tagline_;
    ChipButton* demo_;
    ChipButton* update_;
    ChipButton* export_;
    ChipButton* run_;
};

} // namespace orvanel
