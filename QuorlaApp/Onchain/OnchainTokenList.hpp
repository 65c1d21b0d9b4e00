#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Acquisition/OnchainRecords.hpp"
#endif

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace orvanel {

// The token column's rows, painted as they scroll into view: symbol and liquidity, chain and market
// cap, and the setup's signals on up to two lines. Feed texts are drawn as plain text and elided. A click
// picks a row; so do Down and Up, for the row below or above the highlighted one.
class OnchainTokenList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 100;

    explicit OnchainTokenList(QWidget* parent = nullptr);

    // The rows, the timeframe whose analysis they describe and the highlighted id.
    void setRows(std::vector<quorla::OnchainToken> rows, std::string timeframe, std::optional<std::string> highlighted);
    const std::vector<quorla::OnchainToken>& rows() const { return rows_; }
    QSize sizeHint() const override;

signals:
    void picked(const std::string& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<quorla::OnchainToken> rows_;
    std::string timeframe_;
    std::optional<std::string> highlighted_;
};

} // namespace orvanel
