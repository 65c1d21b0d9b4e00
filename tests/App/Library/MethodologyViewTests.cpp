/*
 * Checks the Methodology page: the order of its cards and evidence panel in a single column, its
 * two link labels, a method-document button that appears only when resources hold the document,
 * and a column whose width follows the viewport until it reaches kMaximumColumnWidth. It also
 * renders the page alone and inside the main window at two sizes in light and dark.
 */
#include "Library/MethodologyView.hpp"
#include "Shell/ContentView.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/PatternEvidenceView.hpp"

#include "LibraryViewSupport.hpp"

#include "Acquisition/DemoData.hpp"
#include "Support/ResourceLocator.hpp"

#include <QMainWindow>
#include <QScrollBar>

namespace orvanel {
namespace {

// Registers the shared application environment with GoogleTest during static initialisation.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// The column's items from top to bottom: a card by its number, the evidence panel as "evidence".
QStringList itemsInOrder(const MethodologyView& view) {
    QStringList names;
    auto* layout = view.column()->layout();
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* widget = layout->itemAt(index)->widget();
        if (qobject_cast<PatternEvidenceView*>(widget)) names << "evidence";
        else if (widget) names << widget->objectName();
    }
    return names;
}

TEST(MethodologyView, CardsAndTheEvidencePanelFillAColumnOfAtMost1020) {
    test::app();
    MethodologyView view;
    EXPECT_EQ(itemsInOrder(view),
              (QStringList{"headline", "01", "01b", "01c", "evidence", "01d", "02", "03", "04", "05"}));
    QStringList links;
    // LinkLabel has no meta-object of its own.
    for (auto* label : view.findChildren<DetailLabel*>())
        if (dynamic_cast<LinkLabel*>(label)) links << label->text();
    EXPECT_EQ(links, (QStringList{"Company logos: Financial Modeling Prep", "Crypto logos & classification: CoinGecko"}));
    auto* evidence = view.findChild<PatternEvidenceView*>();
    ASSERT_NE(evidence, nullptr);
    // The button exists because the document is found with the default resources; the next test
    // removes them.
    EXPECT_NE(evidence->documentButton(), nullptr); // the build ships the method document

    // Narrow: the column takes the whole width and the card texts wrap to more lines; wide: it stops at 1020.
    auto* card = view.column()->findChild<QWidget*>("01d");
    int narrowCardHeight = 0;
    // 700 comes before 1400, so narrowCardHeight is set before the wide pass compares against it.
    for (const int width : {700, 1400}) {
        view.resize(width, 900);
        view.show();
        // Posted layout requests are flushed so that the widths below reflect the new size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const int available = view.viewport()->width();
        EXPECT_EQ(view.column()->width(), std::min(available, MethodologyView::kMaximumColumnWidth)) << width;
        // At both widths each card sits 56 pixels narrower than the column, and the evidence panel
        // matches the card.
        EXPECT_EQ(card->width(), view.column()->width() - 56) << width;
        EXPECT_EQ(evidence->width(), card->width()) << width;
        if (width == 700) narrowCardHeight = card->height();
        else EXPECT_LT(card->height(), narrowCardHeight);
        EXPECT_GT(view.verticalScrollBar()->maximum(), 0) << "the page scrolls";
        for (const bool dark : {false, true}) {
            test::RenderAppearance appearance(dark);
            test::render(*view.widget(), "methodology-page-" + std::to_string(width), dark);
        }
    }
}

TEST(MethodologyView, WithoutTheMethodDocumentOnlyItsButtonGoes) {
    test::app();
    quorla::test::TempDir empty;
    // The resource locator is pointed at an empty folder while the view is built, so the method
    // document cannot be found.
    quorla::ResourceLocator::ScopedOverride resources(empty.path(), empty.path());
    MethodologyView view;
    ASSERT_NE(view.findChild<PatternEvidenceView*>(), nullptr);
    EXPECT_EQ(view.findChild<PatternEvidenceView*>()->documentButton(), nullptr);
    // Only the button goes; the column keeps the same items in the same order.
    EXPECT_EQ(itemsInOrder(view),
              (QStringList{"headline", "01", "01b", "01c", "evidence", "01d", "02", "03", "04", "05"}));
}

// The window shows the page for the screen Methodology over the demo workspace, at both window sizes.
TEST(MethodologyView, WindowShowsItOnTheDemoWorkspace) {
    test::app();
    AppModelEnvironment environment;
    // The stub screening accepts any arguments and returns no results.
    environment.screen = [](auto&&...) { return std::vector<quorla::ScreenResult>{}; };
    AppModel model(std::move(environment), quorla::DemoData::make());
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        QMainWindow window;
        // The window takes ownership of the content view through setCentralWidget.
        auto* content = new ContentView(model);
        window.setCentralWidget(content);
        model.setScreen(Screen::methodology);
        auto* view = qobject_cast<MethodologyView*>(content->screenWidget());
        ASSERT_NE(view, nullptr);
        for (const QSize size : {QSize(1500, 960), QSize(1200, 780)}) {
            window.resize(size);
            test::render(window, "methodology-" + std::to_string(size.width()), dark);
            // The cap holds inside the main window at both sizes.
            EXPECT_LE(view->column()->width(), MethodologyView::kMaximumColumnWidth);
        }
    }
}

} // namespace
} // namespace orvanel
