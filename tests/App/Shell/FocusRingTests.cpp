/*
 * Checks the focus ring by reading pixels from grabbed window images. Controls builds one window
 * holding a standard and a painted control of each kind. ringPixels samples two points just
 * outside a control's left and right edges, halfway down, and near compares colours within a
 * per-channel tolerance. The first test tabs through every control in light and dark. The second
 * compares a mouse click on a button with one on a text field. The third checks, pixel by pixel,
 * that the ring around the sidebar's Alerts entry keeps two pixels clear of every pixel the entry
 * draws near its left edge.
 */
#include "Shell/Sidebar.hpp"
#include "Widgets/FocusRing.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/StandardPalette.hpp"
#include "Widgets/TextChoiceButton.hpp"

#include "ShellTestSupport.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace orvanel {
namespace {

// A window of one control of each kind, standard and painted, far enough apart that one ring never
// touches the next control.
struct Controls {
    QWidget window;
    std::vector<QWidget*> controls;

    Controls() {
        auto* layout = new QVBoxLayout(&window);
        // The 16-pixel margins keep the sample points two pixels outside each control inside the
        // window image.
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
        auto* list = new QListWidget;
        list->addItems({"AAPL", "MSFT"});
        list->setFixedHeight(60);
        auto* picker = new QComboBox;
        picker->addItems({"Linear", "Log"});
        // The order is also the Tab order the first test walks. The tests rely on index 0 being
        // the button, 2 the text field and 3 the combo box.
        controls = {new QPushButton("Export"),
                    new QCheckBox("Watchlist only"),
                    new QLineEdit,
                    picker,
                    new TextChoiceButton("1D", {Palette::selection, std::nullopt, 6, {10, 4, 10, 4}}),
                    new ChipButton("Stocks", {}, {}),
                    list};
        // Left alignment keeps each control at its own width instead of stretching it, so the
        // right-hand sample sits beside the control.
        for (auto* control : controls) layout->addWidget(control, 0, Qt::AlignLeft);
        window.resize(320, 420);
        window.show();
        window.activateWindow();
        // Keyboard focus and Tab handling need an active window, so the tests wait for activation
        // before sending keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The ring's middle line left and right of the control, halfway down.
    std::vector<QColor> ringPixels(const QImage& image, const QWidget& control) const {
        // Maps to window coordinates because the samples are read from an image of the whole
        // window.
        const QRect box(control.mapTo(&window, QPoint(0, 0)), control.size());
        const int y = box.center().y();
        // QRect::right() is the last column inside, so +2 lands two pixels past the edge. For
        // example, a box at x 16 that is 100 wide is sampled at x 14 and x 117.
        return {image.pixelColor(box.left() - 2, y), image.pixelColor(box.right() + 2, y)};
    }
};

// Alpha is ignored and each channel may differ by up to 8. For example, (0,122,255) and
// (5,120,250) are near.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// Tab walks the controls: each one shows the accent ring while it holds the focus, and none without it.
TEST(FocusRing, TabShowsTheRingAroundEveryKindOfControlInBothAppearances) {
    test::application();
    for (const bool dark : {false, true}) {
        AppearanceState::ScopedOverride appearance(dark);
        // The palette is application-wide, which is why it is set back to the light one after both
        // passes.
        QApplication::setPalette(standardPalette(dark));
        const QColor accent = Palette::action.resolve(dark);
        // Built inside the loop so each appearance gets a fresh window painted with its own
        // palette.
        Controls f;
        f.controls.front()->setFocus(Qt::OtherFocusReason);
        test::processEvents();
        for (std::size_t i = 0; i < f.controls.size(); ++i) {
            // Tab goes to whatever holds the focus now, so the walk depends on focus following the
            // vector's order.
            if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            test::processEvents();
            QWidget* focused = f.controls[i];
            // An ASSERT inside the loop ends the whole test at the first index where the focus
            // went elsewhere.
            ASSERT_EQ(FocusRing::control(QApplication::focusWidget()), focused) << i;
            const QImage image = f.window.grab().toImage();
            const auto name = focused->metaObject()->className();
            // The first got its focus from the program, not from the keyboard.
            if (i > 0) {
                for (const QColor& pixel : f.ringPixels(image, *focused)) {
                    EXPECT_TRUE(near(pixel, accent)) << name << " dark " << dark << ": " << pixel.name().toStdString();
                }
            }
            // Every control without the focus must show no accent at either sample point.
            for (auto* other : f.controls) {
                if (other == focused) continue;
                for (const QColor& pixel : f.ringPixels(image, *other)) {
                    EXPECT_FALSE(near(pixel, accent))
                        << other->metaObject()->className() << " while " << name << " has the focus";
                }
            }
            // Index 3 is the combo box.
            if (i == 3) test::saveRender(image, std::string("focus-ring-") + (dark ? "dark" : "light") + ".png");
        }
    }
    QApplication::setPalette(standardPalette(false));
}

// A click leaves no ring on a button, while a text field shows it as soon as it holds the caret.
TEST(FocusRing, AClickRingsTextFieldsOnly) {
    test::application();
    Controls f;
    const QColor accent = Palette::action.resolve(false);
    auto* button = f.controls[0];
    auto* field = f.controls[2];
    // A real mouse click gives the button focus by the mouse reason, which is the case being
    // checked.
    QTest::mouseClick(button, Qt::LeftButton);
    test::processEvents();
    ASSERT_TRUE(button->hasFocus());
    for (const QColor& pixel : f.ringPixels(f.window.grab().toImage(), *button)) EXPECT_FALSE(near(pixel, accent));
    QTest::mouseClick(field, Qt::LeftButton);
    test::processEvents();
    ASSERT_TRUE(field->hasFocus());
    for (const QColor& pixel : f.ringPixels(f.window.grab().toImage(), *field)) EXPECT_TRUE(near(pixel, accent));
}

// The ring around the sidebar's Alerts entry runs clear of its bell: no pixel the ring changes lies
// within two pixels of one the bell draws.
TEST(FocusRing, TheAlertsEntryRingLeavesItsBellWhole) {
    test::application();
    quorla::test::TempDir root;
    // The sidebar needs a model; this environment's screen function returns no results.
    AppModel model(test::emptyScreenEnvironment(root));
    for (const bool dark : {false, true}) {
        AppearanceState::ScopedOverride appearance(dark);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* sidebar = new Sidebar(model, &window);
        layout->addWidget(sidebar);
        window.resize(Sidebar::preferredWidth(), 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* row = sidebar->alertsRow();
        // Grabbed before any focus moves: this is the baseline both for finding the bell and for
        // seeing what the ring changes.
        const QImage plain = window.grab().toImage();
        // Gives up after 20 presses. The key goes to the window itself while nothing has the
        // focus.
        for (int press = 0; press < 20 && QApplication::focusWidget() != row; ++press)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), row);
        test::processEvents();
        const QImage ringed = window.grab().toImage();
        // Saves a 100-pixel-high strip starting 40 pixels above the row.
        test::saveRender(ringed.copy(0, row->mapTo(&window, QPoint(0, 0)).y() - 40, window.width(), 100),
                         std::string("sidebar-alerts-focus-") + (dark ? "dark" : "light") + ".png");

        const QRect box(row->mapTo(&window, QPoint(0, 0)), row->size());
        EXPECT_TRUE(near(ringed.pixelColor(box.left() - 2, box.center().y()), Palette::action.resolve(dark)));
        const QColor background = Palette::sidebar.resolve(dark);
        constexpr int kClear = 2;
        int bell = 0, crowded = 0;
        // Scans from the ring margin above to the ring margin below the row, and from the margin
        // left of it to 24 pixels into it. Any pixel that was not near the sidebar background
        // before focusing counts as bell.
        for (int y = box.top() - FocusRing::kMargin; y <= box.bottom() + FocusRing::kMargin; ++y)
            for (int x = box.left() - FocusRing::kMargin; x < box.left() + 24; ++x) {
                if (near(plain.pixelColor(x, y), background)) continue;
                ++bell;
                bool ringNear = false;
                // Compares the 5 by 5 neighbourhood exactly between the two images. One changed
                // pixel within two pixels of a bell pixel marks that bell pixel as crowded.
                for (int dy = -kClear; dy <= kClear; ++dy)
                    for (int dx = -kClear; dx <= kClear; ++dx)
                        ringNear = ringNear || plain.pixel(x + dx, y + dy) != ringed.pixel(x + dx, y + dy);
                crowded += ringNear;
            }
        // Requiring more than 20 bell pixels keeps the test from passing on a region where nothing
        // was drawn.
        EXPECT_GT(bell, 20) << dark;
        EXPECT_EQ(crowded, 0) << dark;
    }
}

} // namespace
} // namespace orvanel
