#pragma once

#include "Models/OnchainModel.hpp"
#include "Onchain/OnchainFeedLoop.hpp"
#include "Onchain/OnchainList.hpp"
#include "Widgets/TaskTimer.hpp"

#include <QWidget>

#include <memory>
#include <stop_token>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace orvanel {

class ChipButton;
class DetailLabel;
class OnchainTokenList;

// The Onchain Coins screen: filters, status line, token list and the selected token's detail. While it
// shows it loads the feed every 300 s and the selected row's detail whenever that row changes.
class OnchainView : public QWidget {
    Q_OBJECT
public:
    // Without a timer it sleeps on Qt timers and reads the wall clock.
    OnchainView(OnchainModel& store, OnchainFeedFetcher request, OnchainDetailFetcher detailRequest,
                std::shared_ptr<TaskTimer> timer = {}, QWidget* parent = nullptr);
    ~OnchainView() override;

    const OnchainFilters& filters() const { return filters_; }
    void setFilters(OnchainFilters filters);
    // Loads the feed, then the selected row's detail afresh, as a task of its own that finishes even if the
    // screen goes away. The screen shows it refreshing until it ends, and for a moment at least.
    void refreshFeed();
    static constexpr double kRefreshingAtLeast = 0.6;
    ChipButton* refreshButton() const { return refresh_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildControls();
    void scheduleRefresh();
    void refresh();
    void runDetailTask();
    void filtersChanged();
    void syncControls();

    OnchainModel& store_;
    OnchainFeedFetcher request_;
    OnchainDetailFetcher detailRequest_;
    std::shared_ptr<TaskTimer> timer_;
    OnchainFeedLoop loop_;
    OnchainFilters filters_;
    bool explanationOpen_ = false;
    bool refreshPending_ = false;
    bool refreshing_ = false;
    bool shown_ = false;
    std::string detailKey_;
    std::stop_source detailStop_;
    // The detail task's token was loading already (a Refresh, or a run this one replaced); it asks again
    // once that load ends.
    bool detailWaits_ = false;
    std::string detailSignature_;

    QComboBox *network_ = nullptr, *setup_ = nullptr, *cap_ = nullptr, *liquidity_ = nullptr;
    QPushButton *hourly_ = nullptr, *fourHour_ = nullptr;
    QLineEdit* search_ = nullptr;
    ChipButton* refresh_ = nullptr;
    QCheckBox* flagged_ = nullptr;
    DetailLabel* status_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    DetailLabel* count_ = nullptr;
    OnchainTokenList* list_ = nullptr;
    QScrollArea* detailArea_ = nullptr;
};

} // namespace orvanel
