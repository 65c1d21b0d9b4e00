#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Store/AssetClass.hpp"
#endif

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace orvanel {

class AppModel;
class ChartPatternModel;
class ChipButton;
class PaintedText;

// The three rows above the formation list: category, search, Export and Run scan; timeframe, kind,
// status and direction; minimum shape quality and recent signals. Every control writes the chart-pattern
// model at once and shows what it holds.
class ChartPatternControls : public QWidget {
    Q_OBJECT
public:
    ChartPatternControls(AppModel& model, ChartPatternModel& patterns, QWidget* parent = nullptr);

    ChipButton* exportButton() const { return export_; }
    ChipButton* runButton() const { return run_; }
    QLineEdit* searchField() const { return search_; }
    QSlider* qualitySlider() const { return quality_; }
    QCheckBox* recentToggle() const { return recent_; }
    QComboBox* kindPicker() const { return kind_; }
    const std::vector<ChipButton*>& timeframeSegments() const { return timeframes_; }
    const std::vector<std::pair<std::optional<quorla::AssetClass>, ChipButton*>>& categoryButtons() const {
        return categories_;
    }
    QString qualityText() const;

private:
    void refresh();

    AppModel& model_;
    ChartPatternModel& patterns_;
    std::vector<std::pair<std::optional<quorla::AssetClass>, ChipButton*>> categories_;
    std::vector<ChipButton*> timeframes_;
    QLineEdit* search_;
    ChipButton* export_;
    ChipButton* run_;
    QComboBox* kind_;
    QComboBox* status_;
    QComboBox* direction_;
    QSlider* quality_;
    PaintedText* qualityValue_;
    QCheckBox* recent_;
};

} // namespace orvanel
