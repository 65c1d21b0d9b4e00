/*
 * Tests that every symbol name the shell's tables hand to SymbolImage has a drawing, that each
 * drawing inks its box without spilling at 10, 24 and 48 pixels, and that an unknown name raises
 * one warning yet still paints something. namesFromTables gathers names from sidebar rows,
 * workspace pills, appearance choices, asset classes, commodity badges and screener summary cards.
 * inkCount counts strongly opaque pixels inside or outside a box. The last test installs its own
 * message handler, so the expected warning is collected instead of failing the run.
 */
#include "Screener/ScreenerSummary.hpp"
#include "Shell/AppearanceControl.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/Palette.hpp"
#include "Shell/Sidebar.hpp"
#include "Widgets/SymbolImage.hpp"

#include "Store/AssetClass.hpp"

#include "ShellTestSupport.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// Names the screens take from their tables. Names the views paint directly are caught by the
// window and screener renders, which fail on the warning an unknown name raises.
QStringList namesFromTables() {
    QStringList names;
    for (const Screen screen : kAllScreens) names << SidebarRows::symbolName(screen);
    // Both pill kinds, demo and data, contribute their symbol.
    for (const bool demo : {true, false}) names << workspacePill(demo, 0).symbol;
    for (const AppAppearance appearance : kAllAppearances) names << appearanceSymbolName(appearance);
    for (const auto category : quorla::kAllAssetClasses) {
        const auto icon = quorla::icon(category);
        // The category icon arrives as data and length and is converted with that explicit length,
        // not by looking for a terminator.
        names << QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size()));
    }
    for (const char* symbol : {"GC=F", "CL=F", "BZ=F", "NG=F", "HO=F", "RB=F", "ZC=F", "ZW=F", "ZS=F", "KC=F", "CT=F",
                               "SB=F", "CC=F", "OJ=F", "LE=F", "XX=F"})
        if (const QString name = commodityBadge(symbol).symbolImage; !name.isEmpty()) names << name;
    for (const Screen screen : {Screen::pattern, Screen::volatility, Screen::strength}) {
        ScreenerSummary summary;
        summary.screen = screen;
        // Cards made from an empty result list still name their icons.
        for (const auto& card : summary.cards({}, 0, 0)) names << card.icon;
    }
    return names;
}

// Mostly opaque pixels of the image, inside or outside a rectangle.
int inkCount(const QImage& image, const QRect& box, bool inside) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 100 && box.contains(x, y) == inside;
    return count;
}

TEST(SymbolImage, EveryNameTheTablesUseHasADrawing) {
    for (const QString& name : namesFromTables()) EXPECT_TRUE(SymbolImage::hasDrawing(name)) << name.toStdString();
    EXPECT_TRUE(SymbolImage::knownNames().contains("magnifyingglass"));
    EXPECT_FALSE(SymbolImage::hasDrawing("no.such.symbol"));
}

// Every drawing inks its box and stays inside it at small and large sizes; a contact sheet of all of
// them in both appearances is left with the other renders.
TEST(SymbolImage, DrawingsScaleWithinTheirBox) {
    test::application();
    const QStringList names = SymbolImage::knownNames();
    for (const int side : {10, 24, 48}) {
        for (const QString& name : names) {
            // Each drawing is centred in a canvas twice its side, so half a side of margin on
            // every edge shows any spill.
            QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            const QRect box(side / 2, side / 2, side, side);
            {
                QPainter painter(&image);
                SymbolImage::paint(painter, name, QRectF(box), Qt::black);
            }
            // At least side/2 inked pixels inside the box, and none outside the box grown by one
            // pixel, which leaves room for a one-pixel antialiased edge.
            EXPECT_GT(inkCount(image, box, true), side / 2) << name.toStdString() << " at " << side;
            EXPECT_EQ(inkCount(image, box.adjusted(-1, -1, 1, 1), false), 0) << name.toStdString() << " at " << side;
        }
    }

    // Contact sheet of six 150x96 cells per row, rows rounded up. Each cell shows the drawing at
    // 40, 16 and 11 pixels, the smallest in mint, with its name wrapped underneath.
    constexpr int kColumns = 6, kCell = 150, kRow = 96;
    for (const bool dark : {false, true}) {
        QImage sheet(kColumns * kCell, (static_cast<int>(names.size()) + kColumns - 1) / kColumns * kRow,
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Palette::ink.resolve(dark));
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        for (int i = 0; i < names.size(); ++i) {
            const QPoint cell(i % kColumns * kCell, i / kColumns * kRow);
            const QColor color = Palette::primaryText.resolve(dark);
            SymbolImage::paint(painter, names[i], QRectF(cell + QPoint(10, 10), QSize(40, 40)), color);
            SymbolImage::paint(painter, names[i], QRectF(cell + QPoint(62, 22), QSize(16, 16)), color);
            SymbolImage::paint(painter, names[i], QRectF(cell + QPoint(90, 25), QSize(11, 11)), Palette::mint.resolve(dark));
            painter.setPen(Palette::muted.resolve(dark));
            painter.drawText(QRect(cell + QPoint(4, 58), QSize(kCell - 8, 30)), Qt::AlignLeft | Qt::TextWrapAnywhere,
                             names[i]);
        }
        // The painter must end before the sheet is saved so every stroke is in the image.
        painter.end();
        test::saveRender(sheet, dark ? "symbol-images-dark.png" : "symbol-images-light.png");
    }
}

QStringList& caughtWarnings() {
    // A function-local static, so the capture-less handler below can reach it.
    static QStringList list;
    return list;
}

TEST(SymbolImage, UnknownNameWarnsAndKeepsItsPlace) {
    test::application();
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The replacement handler stands in for the support one, which would fail the test on this
    // expected warning. The previous handler is restored right after painting.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { caughtWarnings() << message; });
    {
        QPainter painter(&image);
        SymbolImage::paint(painter, "no.such.symbol", QRectF(0, 0, 24, 24), Qt::black);
    }
    qInstallMessageHandler(previous);
    // Exactly one message, naming the symbol in quotes. The placeholder still leaves ink where the
    // drawing would be.
    ASSERT_EQ(caughtWarnings().size(), 1);
    EXPECT_TRUE(caughtWarnings()[0].contains("\"no.such.symbol\""));
    EXPECT_GT(inkCount(image, image.rect(), true), 0);
}

} // namespace
} // namespace orvanel
