#include "Detail/DetailShare.hpp"
#include "Shell/ChartShareButton.hpp"
#include "Shell/ChartShareCard.hpp"
#include "Shell/ChartShareSheet.hpp"
#include "Shell/ChartShareSnapshot.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/StandardPalette.hpp"
#include "Widgets/SystemColors.hpp"

#include "App/Detail/DetailFixtures.hpp"
#include "App/PreparedChooser.hpp"
#include "ShellTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>

namespace orvanel {
namespace {

using test::ChartFixture;

// Each row maps a symbol to the expected name. A caret, dot, equals sign, slash or middle dot each
// becomes a hyphen, letters outside ASCII are kept, an empty symbol leaves "Orvanel-.png", and a
// 60-character symbol is cut to 50.
TEST(ChartShareSnapshot, FileNames) {
    const struct {
        QString symbol, name;
    } rows[] = {
        {"AAPL", "Orvanel-AAPL.png"},
        {"^GSPC", "Orvanel--GSPC.png"},
        {"BRK.B", "Orvanel-BRK-B.png"},
        {"EUR=X/1", "Orvanel-EUR-X-1.png"},
        {QString::fromUtf8("Ünï·Ω中"), QString::fromUtf8("Orvanel-Ünï-Ω中.png")},
        {"", "Orvanel-.png"},
        {QString(60, 'A'), "Orvanel-" + QString(50, 'A') + ".png"},
    };
    for (const auto& row : rows) {
        ChartShareSnapshot snapshot;
        snapshot.symbol = row.symbol;
        // Streaming the symbol names the row that failed.
        EXPECT_EQ(snapshot.filename(), row.name) << row.symbol.toStdString();
    }
}

// The text mixes a plus, an ampersand, a hash, a newline, non-ASCII characters and a URL with its
// own query, and it must decode back unchanged from the single "text" item.
TEST(ChartShareSnapshot, ComposeAddressRoundTrips) {
    const QString text = QString::fromUtf8("TEST · 6M pattern → 3M\nUp +12% & #1 · 100%\nhttps://orvanel.com/a?b=c");
    const auto url = ChartShareSnapshot::composeURL(text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->path(), "/intent/tweet");
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded), text);
    // A plus sign stays a plus for readers that take "+" as a space.
    EXPECT_TRUE(url->toString(QUrl::FullyEncoded).contains("%2B12"));
    // No literal '+' may appear in the encoded query; the plus in "+12" must travel as %2B.
    EXPECT_FALSE(url->query(QUrl::FullyEncoded).contains('+'));
}

// A 30-character symbol is cut to 24 and a 100-character title to 80. The four lines are the
// heading, the data line, the disclaimer and a link, and a demo asset changes only the second
// line.
TEST(ChartShareSnapshot, Caption) {
    ChartFixture f;
    f.asset.symbol = std::string(30, 'S');
    const QString title(100, 'T');
    const auto caption = chartShareCaption(f.asset, title, test::day("2024-12-31"));
    const auto lines = caption.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString(24, 'S') + QString::fromUtf8(" · ") + QString(80, 'T'));
    EXPECT_EQ(lines[1], "Data through 2024-12-31.");
    EXPECT_EQ(lines[2], "Research, not a trade recommendation.");
    EXPECT_TRUE(lines[3].startsWith("https://"));
    f.asset.isDemo = true;
    EXPECT_EQ(chartShareCaption(f.asset, "T", test::day("2024-12-31")).split('\n')[1], "Demo data 2024-12-31.");
}

// Compares the red, green and blue channels each within `tolerance`; alpha is ignored.
bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// QRect's right() and bottom() are inclusive, but these loops stop before them and clip to the
// image. The match uses a tighter tolerance of 12.
bool anyPixel(const QImage& image, const QRect& area, QColor color) {
    for (int y = std::max(0, area.top()); y < std::min(image.height(), area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x < std::min(image.width(), area.right()); ++x)
            if (near(image.pixelColor(x, y), color, 12)) return true;
    return false;
}

// Builds a card with the non-newsletter layout and the given `now`, then encodes it to PNG and
// decodes it again, so the checks see the bytes a share would carry.
QImage render(const quorla::Asset& asset, const ChartShareRequest& request, bool dark, quorla::Date now) {
    ChartShareCard card(asset, request.title, request.summary, request.note, request.date, request.chart(), false,
                        now);
    return QImage::fromData(ChartShareRenderer::png(card, dark ? ColorScheme::dark : ColorScheme::light), "PNG");
}

TEST(ChartShareCard, RendersTheCardInEitherAppearance) {
    test::app();
    ChartFixture f;
    const quorla::ScreenResult result(f.asset, f.pattern, std::nullopt, {});
    const auto request = detailShareRequest(result, {}, quorla::Date::now());
    // Renders are kept under the build directory so they can be inspected by eye.
    const auto output = std::filesystem::path(ORVANEL_BUILD_DIR) / "test-output/share";
    std::filesystem::create_directories(output);
    for (const bool dark : {false, true}) {
        AppearanceState::ScopedOverride window(!dark); // the card follows the scheme asked for, not the window
        const auto fresh = render(f.asset, request, dark, test::day("2025-01-01"));
        ASSERT_EQ(fresh.size(), QSize(1200, 800));
        fresh.save(QString::fromStdString((output / (dark ? "card-dark.png" : "card-light.png")).string()));
        // Two corners of the card show the scheme's background: white in light mode, #191B1F in
        // dark.
        EXPECT_EQ(fresh.pixelColor(3, 3), QColor(dark ? "#191B1F" : "#FFFFFF"));
        EXPECT_EQ(fresh.pixelColor(1196, 796), QColor(dark ? "#191B1F" : "#FFFFFF"));
        // The weighted estimate in mint inside the chart band, and no orange footer while the data are fresh.
        EXPECT_TRUE(anyPixel(fresh, QRect(36, 240, 1128, 300), Palette::mint.resolve(dark))); // above the legend
        // The lower-right band where the footer text sits.
        const QRect footer(600, 680, 564, 90);
        EXPECT_FALSE(anyPixel(fresh, footer, SystemColors::orange.resolve(dark)));
        // The same request rendered with a later `now` of 2025-03-01 must show orange in the
        // footer, which the earlier `now` did not.
        const auto stale = render(f.asset, request, dark, test::day("2025-03-01"));
        EXPECT_TRUE(anyPixel(stale, footer, SystemColors::orange.resolve(dark)));
    }
}

// With the newsletter flag set, the only labels are the symbol, currency, title and summary, in
// that child order. The note and data line are not labels, and the chart widget is sized to 540
// pixels high.
TEST(ChartShareCard, NewsletterKeepsIdentityTitleSummaryAndATallerChart) {
    test::app();
    ChartFixture f;
    auto* chart = new QWidget;
    ChartShareCard card(f.asset, "Title", "Summary", "The note", test::day("2024-12-31"), chart, true,
                        test::day("2025-03-01"));
    QStringList shown;
    for (const auto* label : card.findChildren<QLabel*>()) shown << label->text();
    EXPECT_EQ(shown, QStringList({"TEST", "USD", "Title", "Summary"}));
    EXPECT_EQ(chart->height(), 540);
    EXPECT_EQ(card.size(), QSize(1200, 800));
}

// The rows of `area` that hold any pixel unlike `background`, as runs [first, last].
std::vector<std::pair<int, int>> inkedRuns(const QImage& image, const QRect& area, QColor background) {
    std::vector<std::pair<int, int>> runs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool inked = false;
        // A row stops being scanned at its first pixel more than 24 away from the background in
        // some channel.
        for (int x = area.left(); x <= area.right() && !inked; ++x) inked = !near(image.pixelColor(x, y), background, 24);
        if (!inked) continue;
        // Adjacent inked rows extend the current run. For example, inked rows 10, 11, 12 and 20
        // give the runs [10,12] and [20,20].
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

TEST(ChartShareCard, LongSummaryShowsTwoWholeLinesTheSecondEndingInAnEllipsis) {
    test::app();
    ChartFixture f;
    QString summary;
    // Eight copies of the sentence are far longer than two lines at the label's width, so the
    // summary must be cut.
    for (int i = 0; i < 8; ++i) summary += QStringLiteral("Five weighted historical matches point higher over the quarter. ");
    summary = summary.trimmed();
    for (const bool dark : {false, true}) {
        ChartShareCard card(f.asset, "Title", summary, "The note", test::day("2024-12-31"), new QWidget, false,
                            test::day("2025-01-01"));
        const QImage image =
            QImage::fromData(ChartShareRenderer::png(card, dark ? ColorScheme::dark : ColorScheme::light), "PNG");
        test::saveRender(image, dark ? "share-card-long-summary-dark.png" : "share-card-long-summary-light.png");
        const DetailLabel* label = nullptr;
        for (const auto* candidate : card.findChildren<DetailLabel*>())
            if (candidate->text() == summary) label = candidate;
        ASSERT_NE(label, nullptr);
        // The card is rendered at its own size, so the label's rectangle in card coordinates is
        // also its rectangle in image pixels.
        const QRect area(label->mapTo(&card, QPoint(0, 0)), label->size());
        // Two runs of text, neither cut by the label's top or bottom edge.
        const auto runs = inkedRuns(image, area, Palette::ink.resolve(dark));
        ASSERT_EQ(runs.size(), 2u) << (dark ? "dark" : "light");
        // The text must begin strictly below the label's top edge and end strictly above its
        // bottom edge, so no glyph row is clipped.
        EXPECT_GT(runs.front().first, area.top());
        EXPECT_LT(runs.back().second, area.bottom());
        EXPECT_EQ(label->toolTip(), summary);
        // The lines drawn: whole words on the first, the second ending in an ellipsis.
        const auto shown = limitedLines(summary, label->font(), label->contentsRect().width(), 2);
        ASSERT_EQ(shown.lines.size(), 2);
        // chopped(1) drops the ellipsis, and the two lines joined by a space must be a prefix of
        // the summary, so no word is broken or skipped.
        EXPECT_TRUE(summary.startsWith(shown.lines[0] + ' ' + shown.lines[1].chopped(1)));
        EXPECT_TRUE(shown.lines[1].endsWith(QChar(0x2026)));
        EXPECT_TRUE(shown.cut);
    }
}

// A demo asset gains a leading "DEMO ·"; the rest of the line stays the same.
TEST(ChartShareCard, DataLine) {
    ChartFixture f;
    EXPECT_EQ(ChartShareCard::dataLine(f.asset, test::day("2024-12-31")),
              QString::fromUtf8("Data through 2024-12-31 · Yahoo Finance"));
    f.asset.isDemo = true;
    EXPECT_EQ(ChartShareCard::dataLine(f.asset, test::day("2024-12-31")),
              QString::fromUtf8("DEMO · Data through 2024-12-31 · Yahoo Finance"));
}

struct Sheet {
    quorla::test::TempDir root;
    test::PreparedChooser chooser;
    bool clipboardWorks = true;
    std::vector<QByteArray> copied;
    std::vector<QUrl> opened;
    std::unique_ptr<ChartShareSheet> sheet;

    Sheet() {
        test::app();
        ChartShareSnapshot snapshot;
        // These 24 bytes are saved exactly as given, which the save test reads back byte for byte.
        snapshot.png = QByteArray("\x89PNG not really an image", 24);
        snapshot.symbol = "BRK.B";
        snapshot.caption = "BRK.B caption";
        ChartShareServices services;
        services.chooser = &chooser;
        // The copy is recorded only when the clipboard is set to work, and the returned flag tells
        // the sheet whether it succeeded.
        services.copyImage = [this](const QByteArray& png) {
            if (clipboardWorks) copied.push_back(png);
            return clipboardWorks;
        };
        services.open = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        sheet = std::make_unique<ChartShareSheet>(snapshot, services);
    }
};

TEST(ChartShareSheet, SaveAndCancel) {
    Sheet s;
    EXPECT_EQ(s.sheet->status(), "Nothing is posted automatically.");
    // With no nextSave set, the chooser acts as cancelled. The chooser still receives the name
    // built from the symbol, and the status stays unchanged.
    s.sheet->saveButton()->click(); // cancelled
    EXPECT_EQ(s.chooser.proposedName, "Orvanel-BRK-B.png");
    EXPECT_EQ(s.sheet->status(), "Nothing is posted automatically.");
    // The PNG extension is added only where the chosen name lacks one, in any case.
    const struct {
        const char* chosen;
        const char* written;
    } names[] = {{"chart", "chart.png"}, {"Chart.PNG", "Chart.PNG"}, {"upper.Png", "upper.Png"}, {"chart.jpg", "chart.jpg.png"}};
    for (const auto& name : names) {
        s.chooser.nextSave = s.root / name.chosen;
        s.sheet->saveButton()->click();
        // The file written, named; its full path in the tooltip.
        EXPECT_EQ(s.sheet->status(), QString::fromUtf8("Chart saved as \u201c%1\u201d.").arg(name.written)) << name.chosen;
        EXPECT_EQ(s.sheet->statusToolTip(), QString::fromStdString((s.root / name.written).string())) << name.chosen;
        std::ifstream saved(s.root / name.written, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
        EXPECT_EQ(bytes, std::string("\x89PNG not really an image", 24)) << name.chosen;
    }
    // Screenshots of the saved state in each scheme; the palette is switched along with the
    // appearance.
    for (const bool dark : {false, true}) {
        const AppearanceState::ScopedOverride appearance(dark);
        QApplication::setPalette(standardPalette(dark));
        s.sheet->show();
        test::processEvents();
        test::saveRender(s.sheet->grab().toImage(), dark ? "share-sheet-saved-dark.png" : "share-sheet-saved-light.png");
    }
    // Restores the light palette so later tests do not inherit the dark one.
    QApplication::setPalette(standardPalette(false));
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(s.root.path())) files.insert(entry.path().filename().string());
    // Exactly the four saved files are present, so no temporary files are left behind.
    EXPECT_EQ(files, (std::set<std::string>{"chart.png", "Chart.PNG", "upper.Png", "chart.jpg.png"}));
    // A folder that does not exist makes the save fail. The message carries the path and the
    // system's reason, and the tooltip is cleared.
    s.chooser.nextSave = s.root / "missing" / "chart.png";
    s.sheet->saveButton()->click();
    EXPECT_EQ(s.sheet->status(), QString::fromStdString("Could not save the chart. Choose a writable folder. The file \u201c" +
                                                        s.chooser.nextSave->string() +
                                                        "\u201d cannot be written (No such file or directory)."));
    EXPECT_EQ(s.sheet->statusToolTip(), QString());
    // The reason wraps within the sheet, a long path included.
    for (const bool dark : {false, true}) {
        const AppearanceState::ScopedOverride appearance(dark);
        QApplication::setPalette(standardPalette(dark));
        test::processEvents();
        test::saveRender(s.sheet->grab().toImage(), dark ? "share-sheet-failed-dark.png" : "share-sheet-failed-light.png");
    }
    QApplication::setPalette(standardPalette(false));
}

// A save over an earlier image with one call under it failed by the system: the earlier image keeps its bytes and the
// sheet names the file and says why. Each row runs in a process of its own, which fails the calls during the save.
TEST(ChartShareSheet, ASaveThatTheSystemFailsKeepsTheEarlierImageAndSaysWhy) {
    // Each row pairs a fault specification for injectFaults with the system error text the message
    // must end with.
    const struct {
        const char* faults;
        const char* reason;
    } rows[] = {
        {"write:*/charts/*=ENOSPC", "No space left on device"},
        {"fsync:*/charts/*=EIO", "Input/output error"},
        {"rename:*/charts/*=EIO", "Input/output error"},
    };
    constexpr const char* kRowVariable = "ORVANEL_CHART_SAVE_TEST_ROW";
    constexpr const char* kFolderVariable = "ORVANEL_CHART_SAVE_TEST_FOLDER";
    const std::string earlier = "an earlier chart";
    // In a child process the row variable is set: run that single row's save, print the status,
    // and leave.
    if (const char* index = std::getenv(kRowVariable)) {
        Sheet s;
        s.chooser.nextSave = std::filesystem::path(std::getenv(kFolderVariable)) / "chart.png";
        // Faults are active only around the click, so building the sheet is unaffected.
        quorla::test::injectFaults(rows[std::atoi(index)].faults);
        s.sheet->saveButton()->click();
        quorla::test::injectFaults("");
        // The last line, after what the test framework prints.
        std::cout << "\n" << s.sheet->status().toStdString() << std::flush;
        // _Exit skips the test framework's teardown and all destructors, and it does not flush
        // streams, hence the flush above. Exit status 0 tells the parent the child got this far.
        std::_Exit(0);
    }
    quorla::test::TempDir root;
    std::vector<pid_t> children;
    // Each row gets its own folder, seeded with the earlier image, and its own child with separate
    // stdout and stderr files.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto folder = root / std::to_string(i) / "charts";
        quorla::test::writeFile(folder / "chart.png", earlier);
        // The child's environment starts from an empty fault specification; the row and folder
        // variables select what the child does.
        auto environment = quorla::test::faultInjectionEnvironment("");
        environment.insert(environment.end(), {std::string(kRowVariable) + "=" + std::to_string(i),
                                               std::string(kFolderVariable) + "=" + folder.string()});
        children.push_back(
            quorla::test::spawnThisTest(environment, root / (std::to_string(i) + ".out"), root / (std::to_string(i) + ".err")));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].faults);
        const auto folder = root / std::to_string(i) / "charts";
        // A child that failed has its stderr shown with the failed assertion.
        ASSERT_EQ(quorla::test::exitStatus(children[i]), 0) << quorla::test::readFile(root / (std::to_string(i) + ".err"));
        const auto output = quorla::test::readFile(root / (std::to_string(i) + ".out"));
        // Only the text after the last newline is compared, since the framework prints before it.
        EXPECT_EQ(output.substr(output.rfind('\n') + 1),
                  "Could not save the chart. Choose a writable folder. The file \u201c" + (folder / "chart.png").string() +
                      "\u201d cannot be written (" + rows[i].reason + ").");
        // The earlier bytes survive the failed save, and the folder holds only chart.png, so no
        // partial or temporary file remains.
        EXPECT_EQ(quorla::test::readFile(folder / "chart.png"), earlier);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
        EXPECT_EQ(names, std::set<std::string>{"chart.png"});
    }
}

TEST(ChartShareSheet, CopyAndOpenWithTheEditedText) {
    Sheet s;
    const QString edited = QString::fromUtf8("Up +12% & #1 · now\nsecond line");
    s.sheet->captionEditor()->setPlainText(edited);
    s.sheet->copyAndOpenButton()->click();
    ASSERT_EQ(s.copied.size(), 1u);
    ASSERT_EQ(s.opened.size(), 1u);
    // The post text is the edited caption, not the snapshot's caption.
    EXPECT_EQ(QUrlQuery(s.opened[0]).queryItemValue("text", QUrl::FullyDecoded), edited);
    EXPECT_EQ(s.sheet->status(), "Chart copied. Paste it into the X composer with Ctrl+V.");

    // With the clipboard refusing, the combined action stops before opening the browser.
    s.clipboardWorks = false;
    s.sheet->copyAndOpenButton()->click();
    EXPECT_EQ(s.opened.size(), 1u); // a refused clipboard opens no browser
    EXPECT_EQ(s.sheet->status(), "Clipboard unavailable. Use Save image instead.");
    s.clipboardWorks = true;
    s.sheet->copyButton()->click();
    EXPECT_EQ(s.sheet->status(), "Chart copied.");
}

// 280 characters raise no warning and 281 do. Text that is only whitespace disables copy-and-open
// but leaves copy and save enabled.
TEST(ChartShareSheet, CaptionLengthAndEmptyText) {
    Sheet s;
    s.sheet->captionEditor()->setPlainText(QString(280, 'x'));
    EXPECT_TRUE(s.sheet->longCaptionWarning()->isHidden());
    s.sheet->captionEditor()->setPlainText(QString(281, 'x'));
    EXPECT_FALSE(s.sheet->longCaptionWarning()->isHidden());
    s.sheet->captionEditor()->setPlainText(" \n\t ");
    EXPECT_FALSE(s.sheet->copyAndOpenButton()->isEnabled());
    EXPECT_TRUE(s.sheet->copyButton()->isEnabled());
    EXPECT_TRUE(s.sheet->saveButton()->isEnabled());
}

TEST(ChartShareButton, PressOpensTheSheetWithTheCaption) {
    test::app();
    ChartFixture f;
    const quorla::ScreenResult result(f.asset, f.pattern, std::nullopt, {});
    // The lambda builds the share request when the button is pressed.
    ChartShareButton button([&result] { return detailShareRequest(result, {}, quorla::Date::now()); }, Palette::muted,
                            {});
    button.share();
    ASSERT_NE(button.sheet(), nullptr);
    EXPECT_TRUE(button.sheet()->captionEditor()->toPlainText().startsWith(
        QString::fromUtf8("TEST · 6M pattern → 6M scenarios\nData through 2024-12-31.")));
    EXPECT_EQ(button.toolTip(), "Preview a chart image and prepared X post");
    // Closes the sheet so no window outlives the test.
    button.sheet()->close();
}

} // namespace
} // namespace orvanel
