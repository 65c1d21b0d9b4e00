/*
 * Checks the PatternEvidenceView, which always shows three fixed labels and adds a button for the
 * method document only when that file exists among the resources. An injected UrlOpener records
 * the URL instead of opening it. A second test checks that the real resources contain the
 * document.
 */
#include "Widgets/PaintedControls.hpp"
#include "Widgets/PatternEvidenceView.hpp"

#include "App/TestApplication.hpp"
#include "support/TestSupport.hpp"

#include "Support/ResourceLocator.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>

namespace orvanel {
namespace {

QStringList labelTexts(const QWidget& view) {
    QStringList texts;
    for (const auto* label : view.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(PatternEvidenceView, LinkOnlyWhenTheDocumentIsShipped) {
    test::app();
    quorla::test::TempDir root;
    // For the test's lifetime, resource lookup points at the empty temporary directory, so no
    // method document exists at first.
    quorla::ResourceLocator::ScopedOverride resources(root.path(), root.path());
    std::vector<QUrl> opened;
    // The recording opener keeps every URL it is given and reports success.
    const UrlOpener record = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };

    PatternEvidenceView without(nullptr, record);
    EXPECT_EQ(without.documentButton(), nullptr);
    const auto texts = labelTexts(without);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "FIVE CLOSEST HISTORICAL SCENARIOS");
    EXPECT_TRUE(texts[1].startsWith("The five closest shapes are shown without minimum similarity"));
    EXPECT_TRUE(texts[2].endsWith("accuracy figures do not apply to it."));

    // Writing the file before building a second view shows that the file is looked up when the
    // view is built.
    std::ofstream(root.path() / "Five-closest-matches.md") << "# Method\n";
    PatternEvidenceView with(nullptr, record);
    ASSERT_NE(with.documentButton(), nullptr);
    EXPECT_EQ(with.documentButton()->text(), "Matching method and coverage");
    // Adding the button leaves the three label texts unchanged.
    EXPECT_EQ(labelTexts(with), texts);
    with.documentButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    // Clicking the button opens the document as a local file URL at its path under the resource
    // root.
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (root.path() / "Five-closest-matches.md").string());
}

TEST(PatternEvidenceView, TheBuildShipsTheMethodDocument) {
    // Without an override, methodDocument finds the document among the resources installed with
    // the build.
    const auto document = PatternEvidenceView::methodDocument();
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isLocalFile());
}

} // namespace
} // namespace orvanel
