#include "Screener/AssetRowDelegate.hpp"
#include "Screener/MenuCommands.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsTable.hpp"
#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"
#include "Detail/SelectedAssetDetail.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/ReadableToolTip.hpp"
#include "Widgets/SharedViews.hpp"
#include "Shell/WindowAppearance.hpp"

#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include "App/EventLoop.hpp"
#include "App/TestApplication.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QComboBox>
#include <QVBoxLayout>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvanel {
namespace {

using test::app;

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 120000) {
    app();
    return test::processEventsUntil(condition, milliseconds);
}

// Views redraw from the event loop after the model's announcements.
void settle() { QCoreApplication::processEvents(); }

// Qt warnings raised while a render runs.
QStringList& warnings() {
    static QStringList list;
    return list;
}
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform's own note on window size hints is not ours.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains("propagateSizeHints")) warnings() << message;
}

// The live model over the shipped seed, screened once for every test of this file.
struct SeededModel {
    quorla::test::TempDir root;
    std::unique_ptr<AppModel> model;
    SeededModel() {
        app();
        AppModelEnvironment environment;
        environment.locations.storage = root / "data";
        environment.locations.legacy = root / "legacy";
        environment.seedDatabase = quorla::ResourceLocator::find("seed-history.sqlite");
        environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
        environment.schedulerDisabled = true;
        model = std::make_unique<AppModel>(environment);
        waitUntil([this] { return model->startupFinished() && !model->busy() && !model->results().empty(); });
    }
};
std::unique_ptr<SeededModel>& seededSlot() {
    static std::unique_ptr<SeededModel> instance;
    return instance;
}
SeededModel& seeded() {
    if (!seededSlot()) seededSlot() = std::make_unique<SeededModel>();
    return *seededSlot();
}

// The model ends while the application still runs; environments tear down in reverse order.
class SeededModelEnvironment : public ::testing::Environment {
public:
    void TearDown() override { seededSlot().reset(); }
};
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);
const auto* const seededModelEnvironment = ::testing::AddGlobalTestEnvironment(new SeededModelEnvironment);

// The screener as the window shows it: header above, screener below.
QImage render(AppModel& model, Screen screen, bool dark, const QString& name) {
    model.setScreen(screen); settle();
    AppearanceState::ScopedOverride appearance(dark);
    // The standard widgets' colours, as the application sets them for the appearance.
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(standardPalette(dark));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ScreenHeader(model, [] {}, &window));
    column->addWidget(new ScreenerView(model, {}, &window), 1);
    window.resize(1300, 800);
    window.show();
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    QApplication::setPalette(previous);
    if (const char* folder = std::getenv("ORVANEL_RENDER_DIR"))
        image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

TEST(ScreenerView, SeedScreensRenderRankedInBothAppearances) {
    auto& model = *seeded().model;
    ASSERT_FALSE(model.results().empty()) << "the seed was not screened";
    const struct {
        Screen screen;
        const char* name;
    } screens[] = {{Screen::pattern, "pattern"}, {Screen::volatility, "volatility"}, {Screen::strength, "strength"}};
    for (const auto& entry : screens) {
        for (const bool dark : {false, true}) {
            warnings().clear();
            const auto previous = qInstallMessageHandler(collectWarnings);
            const QImage image = render(model, entry.screen, dark, QString::fromLatin1(entry.name) + (dark ? "-dark" : "-light"));
            qInstallMessageHandler(previous);
            EXPECT_EQ(image.size(), QSize(1300, 800));
            EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
            // The background follows the appearance.
            const QColor corner = image.pixelColor(5, 5);
            EXPECT_EQ(corner.lightness() < 128, dark) << entry.name;
        }
        EXPECT_FALSE(model.filtered().empty()) << entry.name;
    }
}

TEST(ScreenerView, TableFollowsTheModel) {
    auto& model = *seeded().model;
    model.setScreen(Screen::strength); settle();
    ScreenerView view(model);
    auto* table = view.resultsTable();
    EXPECT_EQ(table->body(), ResultsTable::Body::rows);
    EXPECT_EQ(table->list()->model()->rowCount(), static_cast<int>(model.filtered().size()));
    EXPECT_EQ(table->footerCount()->text(), QString::number(model.filtered().size()) + " results");

    // A search that matches nothing: empty state, zero cards, placeholder detail, clear button shown.
    model.setSearch("zzzz-no-such-asset"); settle();
    EXPECT_EQ(table->body(), ResultsTable::Body::empty);
    EXPECT_EQ(table->emptyMessage()->text(), "Try another category, direction, or search.");
    EXPECT_EQ(view.cards()[0]->value(), "0");
    EXPECT_EQ(view.cards()[1]->value(), "0");
    EXPECT_EQ(view.cards()[2]->value(), "0");
    EXPECT_FALSE(view.clearSearchButton()->isHidden());
    EXPECT_EQ(view.searchField()->text(), "zzzz-no-such-asset");

    // Only the starred assets: one row is "1 result"; with none matching, the hint names the watchlist
    // filter and the ways out of it.
    model.setSearch({}); settle();
    const std::string starred = model.filtered().front().id();
    model.toggleStar(starred);
    model.setOnlyWatchlist(true); settle();
    EXPECT_EQ(table->body(), ResultsTable::Body::rows);
    EXPECT_EQ(table->footerCount()->text(), "1 result");
    model.setSearch("zzzz-no-such-asset"); settle();
    EXPECT_EQ(table->body(), ResultsTable::Body::empty);
    EXPECT_EQ(table->emptyMessage()->text(),
              QString::fromUtf8("Only starred assets are shown while the Watchlist filter is on. Click Watchlist in "
                                "the sidebar or \u201CShow all assets\u201D to see every asset."));
    model.toggleStar(starred);
    model.setOnlyWatchlist(false); settle();

    model.setCategory(quorla::AssetClass::crypto); settle();
    model.setOnlyWatchlist(true); settle();
    ResultsTable::showAllAssets(model); settle();
    EXPECT_EQ(model.search(), "");
    EXPECT_FALSE(model.category());
    EXPECT_FALSE(model.onlyWatchlist());
    EXPECT_FALSE(model.busy()); // no run started
    EXPECT_EQ(table->body(), ResultsTable::Body::rows);
    EXPECT_TRUE(view.clearSearchButton()->isHidden());

    // Ranking chips re-filter; rank-move chips leave the order alone.
    const auto order = [&model] {
        std::vector<std::string> ids;
        for (const auto& row : model.filtered()) ids.push_back(row.id());
        return ids;
    };
    const auto before = order();
    view.rankMoveChips()[1]->click(); settle();
    EXPECT_EQ(model.rankChangePeriod(), quorla::RankChangePeriod::week);
    EXPECT_EQ(order(), before);
    EXPECT_EQ(table->footerNote()->text(), QString::fromUtf8("Rank move \u00b7 1W"));
    view.periodChips()[3]->click(); settle();
    EXPECT_EQ(model.strengthPeriod(), quorla::StrengthPeriod::quarter);
    EXPECT_EQ(table->heading()->text(), "3M RETURN");
    view.periodChips()[2]->click(); settle();
    view.rankMoveChips()[0]->click(); settle();

    // Direction picker hides under an agreement ranking.
    model.setScreen(Screen::pattern); settle();
    EXPECT_FALSE(view.directionPicker()->isHidden());
    model.setPatternRanking(quorla::SignalRanking::bullishAgreement); settle();
    EXPECT_TRUE(view.directionPicker()->isHidden());
    model.setPatternRanking(quorla::SignalRanking::expectedReturn); settle();
}

// The clear button hides with the text it clears: whether clicked or pressed with Space, it leaves the
// focus in the search field.
TEST(ScreenerView, ClearingTheSearchKeepsTheFocusInTheField) {
    auto& model = *seeded().model;
    model.setScreen(Screen::pattern); settle();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new ScreenHeader(model, [] {}, &window));
    auto* view = new ScreenerView(model, {}, &window);
    column->addWidget(view, 1);
    window.resize(1300, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* field = view->searchField();
    auto* clear = view->clearSearchButton();
    for (const bool keyboard : {false, true}) {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, "IBM"); settle();
        ASSERT_FALSE(clear->isHidden());
        if (keyboard) {
            QTest::keyClick(field, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), clear);
            QTest::keyClick(clear, Qt::Key_Space);
        } else {
            QTest::mouseClick(clear, Qt::LeftButton);
        }
        settle();
        EXPECT_EQ(model.search(), "") << keyboard;
        EXPECT_TRUE(clear->isHidden()) << keyboard;
        EXPECT_EQ(QApplication::focusWidget(), field) << keyboard;
    }
}

TEST(AssetRowDelegate, NameLinesTakeWhatTheFigureColumnLeaves) {
    // Row 0..260 wide: names start at 71, the trailing edge of the figure column is at 243.
    const struct {
        double primary, second;
        double symbolWidth, nameWidth;
    } rows[] = {
        {55, 50, 243 - 55 - 8 - 71, 243 - 50 - 8 - 71},
        {55, 0, 243 - 55 - 8 - 71, 243 - 8 - 71},   // no second line: the name runs to the column's edge
        {200, 120, 243 - 94 - 8 - 71, 243 - 94 - 8 - 71}, // texts wider than the column never take more than it
    };
    for (const auto& row : rows) {
        const auto lines = AssetRowDelegate::nameLines(QRectF(0, 0, 260, 52), 15, 12, row.primary, row.second);
        EXPECT_DOUBLE_EQ(lines.symbol.left(), 71);
        EXPECT_DOUBLE_EQ(lines.symbol.width(), row.symbolWidth);
        EXPECT_DOUBLE_EQ(lines.name.width(), row.nameWidth);
        EXPECT_DOUBLE_EQ(lines.name.top(), lines.symbol.bottom() + 4);
    }
}

// Every seed row, as the window lays it out: the symbol is never cut short, the name is cut only where
// the figure column's text begins, and neither runs into that text.
TEST(ResultsTable, SeedRowsShowWholeSymbolsAndLongNames) {
    auto& model = *seeded().model;
    ScreenerView view(model);
    view.resize(1200 - 197, 700);
    view.show();
    settle();
    auto* list = view.resultsTable()->list();
    auto* delegate = qobject_cast<AssetRowDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (const Screen screen : {Screen::pattern, Screen::volatility, Screen::strength}) {
        model.setScreen(screen); settle();
        int wholeNames = 0;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const auto& result = model.filtered()[static_cast<std::size_t>(i)];
            QStyleOptionViewItem option;
            option.rect = list->visualRect(list->model()->index(i, 0));
            option.font = list->font();
            const auto shown = delegate->layout(option, result);
            const auto where = result.asset().symbol + " on " + std::string(rawValue(screen));
            EXPECT_EQ(shown.symbol.toStdString(), result.asset().symbol) << where;
            const double primaryLeft = shown.primaryRect.right() -
                                       QFontMetricsF(shown.primaryFont).horizontalAdvance(shown.presentation.primary);
            EXPECT_LE(shown.symbolRect.left() + QFontMetricsF(shown.symbolFont).horizontalAdvance(shown.symbol),
                      primaryLeft - 8) << where;
            EXPECT_LE(shown.nameRect.right(), shown.secondRect.right()) << where;
            if (shown.name.toStdString() == result.asset().name) ++wholeNames;
        }
        // Most seed names fit whole now (GE's "General Electric" among them).
        EXPECT_GT(wholeNames, list->model()->rowCount() * 3 / 4) << rawValue(screen);
    }
    model.setScreen(Screen::pattern); settle();
}

// The rank tag's long explanation wraps at a readable width instead of running across the window.
TEST(ResultsTable, RankTagTooltipWraps) {
    auto& model = *seeded().model;
    model.setScreen(Screen::strength);
    model.setRankChangePeriod(quorla::RankChangePeriod::week); settle();
    ScreenerView view(model);
    view.resize(1200, 700);
    view.show();
    settle();
    auto* list = view.resultsTable()->list();
    auto* delegate = qobject_cast<AssetRowDelegate*>(list->itemDelegate());
    // A row whose tag has an earlier rank to compare with, so its explanation is the long one.
    int row = 0;
    while (row < list->model()->rowCount() &&
           !model.relativeStrengthMovement(model.filtered()[static_cast<std::size_t>(row)])->previousRank)
        ++row;
    ASSERT_LT(row, list->model()->rowCount());
    const auto index = list->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.rect = list->visualRect(index);
    option.font = list->font();
    const QPoint onTag(option.rect.right() - 30, option.rect.center().y() + 8);
    QHelpEvent event(QEvent::ToolTip, onTag, list->viewport()->mapToGlobal(onTag));
    ASSERT_TRUE(delegate->helpEvent(&event, list, option, index));
    QLabel* tip = nullptr;
    for (auto* widget : QApplication::topLevelWidgets())
        if (QString(widget->metaObject()->className()) == "QTipLabel" && widget->isVisible())
            tip = qobject_cast<QLabel*>(widget);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->text().contains("Historical ranks use currently loaded assets.")) << tip->text().toStdString();
    EXPECT_LE(tip->width(), ReadableToolTip::kWidth + 20);
    EXPECT_GE(tip->height(), 3 * QFontMetrics(QToolTip::font()).height());
    QToolTip::hideText();
    model.setRankChangePeriod(quorla::RankChangePeriod::day);
    model.setScreen(Screen::pattern); settle();
}

// While a run is under way the list dims (only when it has rows) and a click on a row selects nothing.
TEST(ResultsTable, BusyListDimsAndIgnoresClicks) {
    auto& model = *seeded().model;
    model.setScreen(Screen::pattern); settle();
    ScreenerView view(model);
    view.resize(1300, 800);
    view.show();
    settle();
    auto* table = view.resultsTable();
    const auto rowCentre = [table](int row) {
        const QRect rect = table->list()->visualRect(table->list()->model()->index(row, 0));
        return table->list()->viewport()->mapTo(table->window(), rect.center());
    };
    ASSERT_GE(table->list()->model()->rowCount(), 2);
    model.setSelectedID(model.filtered()[0].id());
    const std::string second = model.filtered()[1].id();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table->window()));
    const QPoint target = rowCentre(1);

    model.recompute(); // busy until the run publishes, which needs the event loop
    table->refresh();
    EXPECT_DOUBLE_EQ(table->contentOpacity(), 0.45);
    EXPECT_TRUE(table->blocksClicks());
    QTest::mouseClick(table->window()->windowHandle(), Qt::LeftButton, {}, target);
    EXPECT_NE(model.selectedID(), second);
    QTest::keyClick(table->list(), Qt::Key_Down); // nor does the keyboard
    settle();
    EXPECT_NE(model.selectedID(), second);

    ASSERT_TRUE(waitUntil([&model] { return !model.busy(); }));
    settle();
    EXPECT_DOUBLE_EQ(table->contentOpacity(), 1);
    EXPECT_FALSE(table->blocksClicks());
    QTest::mouseClick(table->window()->windowHandle(), Qt::LeftButton, {}, rowCentre(1));
    settle();
    EXPECT_EQ(model.selectedID(), model.filtered()[1].id());
}

// The keyboard moves the selection through the list and the detail follows; another screen, or a screener
// made afresh, scrolls the list to the selected row.
TEST(ResultsTable, KeysMoveTheSelectionAndTheListRevealsIt) {
    auto& model = *seeded().model;
    model.setScreen(Screen::pattern); settle();
    const auto screener = [&model] {
        ScreenerParts parts;
        parts.makeDetail = [&model](QWidget* parent) { return new SelectedAssetDetail(model, parent); };
        auto view = std::make_unique<ScreenerView>(model, std::move(parts));
        view->resize(1300, 700);
        view->show();
        settle();
        settle();
        return view;
    };
    auto view = screener();
    auto* list = view->resultsTable()->list();
    const int count = static_cast<int>(model.filtered().size());
    const int page = list->viewport()->height() / list->sizeHintForRow(0);
    ASSERT_GT(count, page + 2); // the list scrolls
    const auto selectedRow = [&model] {
        const auto& rows = model.filtered();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (model.selectedID() == rows[row].id()) return static_cast<int>(row);
        return -1;
    };
    const auto shown = [&list](int row) {
        return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
    };
    model.setSelectedID(model.filtered().front().id());
    settle();

    const struct {
        Qt::Key key;
        int from;
        int to; // the row reached is within [from, to]
    } moves[] = {
        {Qt::Key_Down, 1, 1}, {Qt::Key_Down, 2, 2}, {Qt::Key_Up, 1, 1}, {Qt::Key_PageDown, page - 1, page + 1},
        {Qt::Key_PageUp, 0, 1}, {Qt::Key_End, count - 1, count - 1}, {Qt::Key_Home, 0, 0},
        {Qt::Key_Up, 0, 0}, // the first row stays
    };
    const auto detail = [&view] {
        auto* pane = view->findChild<SelectedAssetDetail*>();
        return pane ? pane->detail() : nullptr;
    };
    for (const auto& move : moves) {
        // The pane is read down to its end before the key: another asset starts again at its header.
        ASSERT_NE(detail(), nullptr);
        auto* paneScroll = detail()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return paneScroll->maximum() > 0; }, 5000)); // once the pane is laid out
        paneScroll->setValue(paneScroll->maximum());
        const int before = selectedRow();
        QTest::keyClick(list, move.key);
        settle();
        const int row = selectedRow();
        EXPECT_GE(row, move.from) << move.key;
        EXPECT_LE(row, move.to) << move.key;
        EXPECT_TRUE(shown(row)) << move.key;
        ASSERT_NE(detail(), nullptr);
        EXPECT_EQ(detail()->result().id(), model.selectedID()) << move.key;
        // The same asset keeps its place (the pane may still settle its height); another starts at the top.
        if (row == before) {
            EXPECT_GT(detail()->verticalScrollBar()->value(), 0) << move.key;
        } else {
            EXPECT_EQ(detail()->verticalScrollBar()->value(), 0) << move.key;
        }
    }

    // Scrolled away from the selection, the list follows it to wherever another screen ranks it: here the
    // asset Relative Strength ranks last.
    model.setScreen(Screen::strength);
    settle();
    const std::string lastOnStrength = model.filtered().back().id();
    model.setScreen(Screen::pattern);
    settle();
    model.setSelectedID(lastOnStrength);
    settle();
    list->scrollToTop();
    ASSERT_FALSE(shown(count - 1));
    model.setScreen(Screen::strength);
    settle();
    settle();
    EXPECT_EQ(selectedRow(), count - 1);
    EXPECT_TRUE(shown(selectedRow()));

    // A screener made afresh, as on returning from another screen, shows the selected row too.
    model.setScreen(Screen::pattern);
    model.setSelectedID(model.filtered().back().id());
    view.reset();
    settle();
    view = screener();
    list = view->resultsTable()->list();
    EXPECT_EQ(selectedRow(), count - 1);
    EXPECT_TRUE(shown(selectedRow()));

    // A search typed and cleared again brings every row back, and the selected one into sight.
    auto* search = view->searchField();
    const std::string symbol = model.filtered().back().asset().symbol;
    for (const bool clearButton : {false, true}) {
        QTest::keyClicks(search, QString::fromStdString(symbol));
        settle();
        ASSERT_LT(static_cast<int>(model.filtered().size()), count);
        if (clearButton) {
            QTest::mouseClick(view->clearSearchButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(search, Qt::Key_Backspace);
        }
        settle();
        settle();
        ASSERT_EQ(static_cast<int>(model.filtered().size()), count);
        EXPECT_EQ(selectedRow(), count - 1) << clearButton;
        EXPECT_TRUE(shown(selectedRow())) << clearButton;
        list->scrollToTop();
        search->clear();
    }
}

TEST(ScreenHeader, ButtonsFollowScreenAndBusy) {
    auto& model = *seeded().model;
    int refreshes = 0;
    ScreenHeader header(model, [&refreshes] { ++refreshes; });
    model.setScreen(Screen::chartPatterns); settle();
    EXPECT_TRUE(header.exportButton()->isHidden());
    EXPECT_FALSE(header.updateButton()->isHidden());
    model.setScreen(Screen::onchain); settle();
    EXPECT_TRUE(header.updateButton()->isHidden());
    model.setScreen(Screen::pattern); settle();
    EXPECT_FALSE(header.runButton()->isHidden());
    EXPECT_TRUE(header.exportButton()->isEnabled());
    header.updateButton()->click();
    EXPECT_EQ(refreshes, 1);
    model.setSearch("zzzz-no-such-asset"); settle();
    EXPECT_FALSE(header.exportButton()->isEnabled());
    EXPECT_TRUE(header.runButton()->isEnabled());
    model.setSearch(""); settle();

    ScreenHeader bare(model, {});
    EXPECT_TRUE(bare.updateButton()->isHidden());
}

TEST(MenuCommands, MenusInstallWithShortcutsAndAppearance) {
    auto& model = *seeded().model;
    QMenuBar bar;
    int scans = 0, recomputes = 0;
    MenuActions actions;
    actions.forceChartPatternScan = [&scans] { ++scans; };
    actions.recompute = [&recomputes] { ++recomputes; };
    QMenu* application = bar.addMenu("Orvanel");
    application->addAction("Settings\u2026");
    const auto installed = installMenuCommands(bar, *application, model, actions);
    ASSERT_NE(installed.checkForUpdates, nullptr);
    EXPECT_EQ(application->actions().front(), installed.checkForUpdates);
    EXPECT_FALSE(installed.checkForUpdates->isEnabled());

    QAction* run = nullptr;
    QList<QAction*> appearance;
    for (auto* menu : bar.findChildren<QMenu*>())
        for (auto* action : menu->actions()) {
            if (action->text() == "Run Screen") run = action;
            if (menu->title() == "Appearance") appearance << action;
        }
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->shortcut(), QKeySequence("Ctrl+R"));
    // A command without its action (here the import, whose sheet is missing) is off and says why.
    for (auto* menu : bar.findChildren<QMenu*>())
        for (auto* action : menu->actions()) {
            if (action->text() == QString::fromUtf8("Import Price History\u2026")) {
                EXPECT_FALSE(action->isEnabled());
                EXPECT_EQ(action->toolTip(), "Not available in this build yet.");
                EXPECT_TRUE(menu->toolTipsVisible());
            }
            if (action == run) EXPECT_TRUE(action->isEnabled());
        }
    actions.chooseCSV = [] {};
    EXPECT_TRUE(available(MenuCommand::importPriceHistory, actions));
    EXPECT_FALSE(available(MenuCommand::exportScreen, actions));
    model.setScreen(Screen::chartPatterns); settle();
    run->trigger();
    model.setScreen(Screen::pattern); settle();
    run->trigger();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(recomputes, 1);

    ASSERT_EQ(appearance.size(), 3);
    EXPECT_EQ(appearance[1]->text(), "Light");
    appearance[2]->trigger();
    EXPECT_EQ(model.appearance(), AppAppearance::dark);
    model.setAppearance(AppAppearance::system); settle();
    EXPECT_TRUE(appearance[0]->isChecked());
}

} // namespace
} // namespace orvanel
