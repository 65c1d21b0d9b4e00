#pragma once

#include <QScrollArea>

namespace orvanel {

// The reading page on how the screens work and where their evidence stops: a headline, the numbered method
// cards with the five-closest-scenarios panel among them, and the logo attributions. Constant; it reads no
// model.
class MethodologyView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaximumColumnWidth = 1020;

    explicit MethodologyView(QWidget* parent = nullptr);

    // The padded column that holds every item.
    QWidget* column() const { return column_; }

private:
    QWidget* column_;
};

} // namespace orvanel
