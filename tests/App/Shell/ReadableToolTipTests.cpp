#include "Shell/Sidebar.hpp"
#include "Widgets/RankMovementBadge.hpp"
#include "Widgets/ReadableToolTip.hpp"

#include "ShellTestSupport.hpp"

#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// The tooltip on screen now, if any.
QLabel* shownTip() {
    for (auto* widget : QApplication::topLevelWidgets())
        if (QString(widget->metaObject()->className()) == "QTipLabel" && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

TEST(ReadableToolTip, LongTipsWrapAtAReadableWidthShortOnesStayOneLine) {
    auto& application = test::application();
    static const bool installed = (ReadableToolTip::installEverywhere(application), true);
    ASSERT_TRUE(installed);
    const int line = QFontMetrics(QToolTip::font()).height();
    const struct {
        QString text;
        bool wraps;
    } rows[] = {
        {RankMovementText::help(quorla::RelativeStrengthRankMovement{9, 12, "2024-05-01"}), true},
        {workspacePill(false, 36).help, true},
        {"Use <b>light</b> & dark", false}, // short, and its markup characters stay text
        {"Toggle watchlist", false},
    };
    QWidget window;
    window.resize(1500, 960);
    window.show();
    for (const auto& row : rows) {
        window.setToolTip(row.text);
        QHelpEvent event(QEvent::ToolTip, QPoint(400, 300), window.mapToGlobal(QPoint(400, 300)));
        QApplication::sendEvent(&window, &event);
        // Sized and placed at once; the offscreen platform's focus changes would close it again.
        auto* tip = shownTip();
        ASSERT_NE(tip, nullptr) << row.text.toStdString();
        if (row.wraps) {
            EXPECT_LE(tip->width(), ReadableToolTip::kWidth + 20) << row.text.toStdString();
            EXPECT_GE(tip->height(), 3 * line) << row.text.toStdString();
        } else {
            EXPECT_EQ(tip->text(), row.text);
            EXPECT_LT(tip->height(), 2 * line) << row.text.toStdString();
        }
        QToolTip::hideText();
        test::processEvents();
    }
}

} // namespace
} // namespace orvanel
