#pragma once

#include <QWidget>

namespace quorla {
struct Asset;
}

namespace orvanel {

class AppModel;

// The Data Library's table of the workspace's assets: a header, then one painted row per asset in the
// model's order (badge, symbol and class; source and price basis; coverage; bar count). Rows are drawn
// from the model at paint time and only where they are exposed, so thousands cost no widgets.
class AssetTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 43;
    static constexpr int kRowHeight = 63; // 16 + badge + 16, then the 1-point rule
    static constexpr int kEmptyHeight = 95;

    explicit AssetTable(AppModel& model, QWidget* parent = nullptr);
    // Follows the model's asset list after it changed.
    void assetsChanged();
    // The rows as they are drawn: the workspace's assets in the model's order.
    int rowCount() const;
    const quorla::Asset& rowAsset(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
};

} // namespace orvanel
