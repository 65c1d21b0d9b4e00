#include "Shell/Sidebar.hpp"
#include "Widgets/MarketQuoteView.hpp"
#include "Widgets/RankMovementBadge.hpp"
#include "Widgets/ReadableToolTip.hpp"

#include "Store/Dates.hpp"

#include "ShellTestSupport.hpp"

#include <QHelpEvent>
#include <QDateTime>
#include <QLabel>
#include <QTextDocument>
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

// What a reader sees in the tooltip: its text, or the words its markup shows (a table's cell starts and ends
// a line of its own).
QString shownText(const QLabel& tip) {
    if (!Qt::mightBeRichText(tip.text())) return tip.text();
    QTextDocument document;
    document.setHtml(tip.text());
    return document.toPlainText().trimmed();
}

void installReadableTips() {
    static const bool installed = (ReadableToolTip::installEverywhere(test::application()), true);
    ASSERT_TRUE(installed);
}

// Shows the widget's tooltip as a pointer resting on it would.
QLabel* showTip(QWidget& widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &event);
    // Sized and placed at once; the offscreen platform's focus changes would close it again.
    return shownTip();
}

TEST(ReadableToolTip, LongTipsWrapAtAReadableWidthShortOnesStayOneLine) {
    installReadableTips();
    const int line = QFontMetrics(QToolTip::font()).height();
    const struct {
        QString text;
        bool wraps;
    } rows[] = {
        {RankMovementText::help(quorla::RelativeStrengthRankMovement{9, 12, "2024-05-01"}), true},
        {workspacePill(false, 36).help, true},
        // Words from outside (a file, a provider) that look like markup stay as written.
        {"Use <b>light</b> & dark", false},
        {"&lt;b&gt; is how a <i>tag</i> starts", false},
        {"Source: <b>CSV import</b> from a provider whose notes run on for long enough to need a second and a "
         "third line in a tooltip of readable width",
         true},
        {"Toggle watchlist", false},
    };
    QWidget window;
    window.resize(1500, 960);
    window.show();
    for (const auto& row : rows) {
        window.setToolTip(row.text);
        auto* tip = showTip(window);
        ASSERT_NE(tip, nullptr) << row.text.toStdString();
        EXPECT_EQ(shownText(*tip), row.text);
        if (row.wraps) {
            EXPECT_LE(tip->width(), ReadableToolTip::kWidth + 20) << row.text.toStdString();
            EXPECT_GE(tip->height(), 3 * line) << row.text.toStdString();
        } else {
            EXPECT_LT(tip->height(), 2 * line) << row.text.toStdString();
        }
        QToolTip::hideText();
        test::processEvents();
    }
}

// The quote view's help names the backend's source, whatever that text holds.
TEST(ReadableToolTip, TheQuoteSourceShowsAsWritten) {
    installReadableTips();
    const auto day = [](int daysAgo) {
        return *quorla::Dates::parse(QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate).toStdString());
    };
    const quorla::Asset bitcoin("BTC", "Bitcoin", quorla::AssetClass::crypto, "USD", {{day(3), 40000}, {day(2), 41000}},
                                "Yahoo Finance", "close", false);
    MarketQuoteRows quotes;
    quotes.rows[bitcoin.id()] = {bitcoin.id(), 42000, "USD",
                                 QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate).toStdString(),
                                 "<b>Zerv</b> &amp; partners"};
    MarketQuoteView view;
    view.setAsset(bitcoin);
    view.setQuotes(quotes);
    view.resize(300, 80);
    view.show();
    auto* tip = showTip(view);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(shownText(*tip).endsWith(" Source: <b>Zerv</b> &amp; partners.")) << shownText(*tip).toStdString();
    QToolTip::hideText();
    test::processEvents();
}

} // namespace
} // namespace orvanel
