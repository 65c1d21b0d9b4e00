#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Store/AssetClass.hpp"
#include <array>
#include <functional>
#include <optional>
#include <vector>
#endif


#include <QWidget>


class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace orvanel {

class AppModel;
class ChipButton;
class HorizonPicker;
class MetricCard;
class PaintedText;
class ResultsTable;

// Pieces the detail pane supplies; without them the screener shows its placeholder and no ranking row.
struct ScreenerParts {
    // The selected asset's detail pane, made once; it follows the selection and sizes its own chart.
    std::function<QWidget*(QWidget* parent)> makeDetail;
    std::function<QWidget*(QWidget* parent)> makeRankingControls;
};

// Pattern Match, Vol Pinch and Relative Strength: cards, chips and search, per-screen controls, the
// ranked list and the selected asset's detail.
class ScreenerView : public QWidget {
    Q_OBJECT
public:
    ScreenerView(AppModel& model, ScreenerParts parts = {}, QWidget* parent = nullptr);

    ResultsTable* resultsTable() const { return table_; }
    const std::array<MetricCard*, 3>& cards() const { return cards_; }
    ChipButton* categoryChip(std::optional<quorla::AssetClass> category) const;
    QLineEdit* searchField() const { return search_; }
    ChipButton* clearSearchButton() const { return clear_; }
    QComboBox* directionPicker() const { return direction_; }
    HorizonPicker* lookbackPicker() const { return lookback_; }
    QWidget* detailPlaceholder() const { return placeholder_; }
    const std::vector<ChipButton*>& periodChips() const { return periodChips_; }
    const std::vector<ChipButton*>& rankMoveChips() const { return rankMoveChips_; }

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildPatternControls();
    QWidget* buildStrengthControls();
    QWidget* buildVolatilityControls();
    void refreshDetail();

    AppModel& model_;
    ScreenerParts parts_;
    std::array<MetricCard*, 3> cards_{};
    std::vector<std::pair<std::optional<quorla::AssetClass>, ChipButton*>> categoryChips_;
    QLineEdit* search_ = nullptr;
    ChipButton* clear_ = nullptr;
    QStackedWidget* controls_ = nullptr;
    QWidget* controlsRow_ = nullptr;
    HorizonPicker* lookback_ = nullptr;
    HorizonPicker* forecast_ = nullptr;
    QComboBox* matchPool_ = nullptr;
    std::vector<ChipButton*> periodChips_;
    std::vector<ChipButton*> rankMoveChips_;
    QComboBox* direction_ = nullptr;
    QWidget* rankingControls_ = nullptr;
    ResultsTable* table_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* detail_ = nullptr;
};

} // namespace orvanel
