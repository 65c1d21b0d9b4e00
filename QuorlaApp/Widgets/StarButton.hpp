#pragma once

#include <QAbstractButton>

namespace orvanel {

// The watchlist star: filled when starred, mint either way.
class StarButton : public QAbstractButton {
public:
    explicit StarButton(QWidget* parent = nullptr);

    void setStarred(bool starred);
    bool starred() const { return starred_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool starred_ = false;
};

} // namespace orvanel
