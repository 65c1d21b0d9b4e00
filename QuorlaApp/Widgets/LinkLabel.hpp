#pragma once

#include "Widgets/DetailLabel.hpp"

#include <QUrl>

namespace orvanel {

// A mint text that opens a web page: on a click, or on Return or Space once Tab has reached it.
class LinkLabel : public DetailLabel {
public:
    LinkLabel(const QString& text, QUrl url, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl url_;
};

} // namespace orvanel
