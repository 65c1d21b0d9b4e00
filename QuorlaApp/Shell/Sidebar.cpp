/*
 * Builds the app's left column and keeps it in step with an AppModel. Clicks on the screen rows,
 * the watchlist row and the alerts row write to the model. When the model reports a change to the
 * screen, demo mode, assets, watchlist filter or watchlist, refresh runs: it marks the current
 * row, updates the watchlist star and count, and rebuilds the workspace pill. Rows and the pill
 * paint themselves with fixed spacing in points, and preferredWidth repeats that spacing so every
 * screen title fits.
 */
#include "Shell/Sidebar.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Shell/AppearanceControl.hpp"
#include "Widgets/BrandLogo.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/SymbolImage.hpp"
#include "Widgets/UiFont.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace orvanel {

namespace SidebarRows {

// Every listed screen has a name; the return after the switch gives an empty name for a value
// outside those cases.
QString symbolName(Screen screen) {
    switch (screen) {
    case Screen::onchain: return "circle.hexagongrid";
    case Screen::confluence: return "square.stack.3d.up";
    case Screen::pattern: return "waveform.path";
    case Screen::chartPatterns: return "point.3.connected.trianglepath.dotted";
    case Screen::volatility: return "arrow.down.right.and.arrow.up.left";
    case Screen::strength: return "chart.line.uptrend.xyaxis";
    case Screen::library: return "externaldrive";
    case Screen::methodology: return "book.closed";
    }
    return {};
}

// library, methodology and onchain become pattern, and any other screen comes back unchanged, so
// volatility stays volatility.
Screen screenAfterWatchlistToggle(Screen current) {
    switch (current) {
    case Screen::library:
    case Screen::methodology:
    case Screen::onchain: return Screen::pattern;
    default: return current;
    }
}

} // namespace SidebarRows

// For example, demo mode with 12 assets gives the sparkles symbol, the title Demo and the count
// "12 assets". Otherwise the result is the drive symbol, Data, and the cache help text.
WorkspacePill workspacePill(bool demoMode, std::size_t assetCount) {
    WorkspacePill pill;
    pill.symbol = demoMode ? "sparkles" : "externaldrive";
    pill.title = demoMode ? "Demo" : "Data";
    pill.count = QString::number(assetCount) + " assets";
    pill.help = demoMode ? "Simulated price histories for exploring the app."
                         : "Market history is cached on this computer. Orvanel checks for shared updates when it "
                           "opens and every 30 minutes; the Data Library shows the update status.";
    return pill;
}

// An empty version becomes vdev, and 2.1 becomes v2.1.
QString versionLineText(const QString& version) { return "v" + (version.isEmpty() ? QString("dev") : version); }

namespace {

// The screen's raw value, read as UTF-8, serves as its row title.
QString title(Screen screen) {
    const auto raw = rawValue(screen);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

// A row of the sidebar: a symbol in an 18-point column, a title, and optionally a count at the end.
class SidebarRow : public ChoiceButton {
public:
    // symbolSize sets the symbol's height, while its width is always the 18-unit column.
    // currentFont is used while the row is current; otherFont is used otherwise and for sizing.
    struct Style {
        int symbolSize;
        QFont currentFont;
        QFont otherFont;
        QMargins padding;
    };

    SidebarRow(QString symbol, const QString& title, Style style, QWidget* parent)
        : ChoiceButton({Palette::selection, std::nullopt, 8, style.padding}, parent), symbol_(std::move(symbol)),
          style_(std::move(style)) {
        setText(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSymbol(QString symbol) {
        symbol_ = std::move(symbol);
        update();
    }
    void setCount(QString count) {
        count_ = std::move(count);
        update();
    }

protected:
    // Measured with otherFont and without the count: the 18-unit symbol column, a 10-unit gap and
    // the title. A title 60 wide gives a width of 88, and a height that is the taller of the font
    // height and symbolSize.
    QSize contentSize() const override {
        const QFontMetrics metrics(style_.otherFont);
        return {18 + 10 + metrics.horizontalAdvance(text()), std::max(metrics.height(), style_.symbolSize)};
    }

    void paintContent(QPainter& painter, const QRectF& content, const QColor& foreground) override {
        const double side = style_.symbolSize;
        SymbolImage::paint(painter, symbol_, QRectF(content.left(), content.center().y() - side / 2, 18, side),
                           foreground);
        // The title starts after the symbol column and its gap. A count, when present, takes the
        // right end first, and the title box then stops 8 units short of it.
        QRectF text = content.adjusted(18 + 10, 0, 0, 0);
        if (!count_.isEmpty()) {
            const QFont countFont = uiFont(10);
            const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count_);
            painter.setFont(countFont);
            painter.setPen(Palette::muted.resolve());
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, count_);
            text.setRight(text.right() - countWidth - 8);
        }
        const QFont& font = isCurrent() ? style_.currentFont : style_.otherFont;
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(this->text(), Qt::ElideRight, text.width()));
    }

private:
    QString symbol_;
    QString count_;
    Style style_;
};

// "Alerts" with its bell, always in the primary colour.
class AlertsRow : public QAbstractButton {
public:
    // Room inside the row that keeps the bell clear of the focus ring's rounded corners.
    static constexpr int kInset = 4;

    // The inset margins on every side are added to sizeHint and taken off by contentsRect when
    // painting.
    explicit AlertsRow(QWidget* parent) : QAbstractButton(parent) {
        setText("Alerts");
        setFont(uiFont(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(kInset, kInset, kInset, kInset);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(14 + 7 + metrics.horizontalAdvance(text()), metrics.height()).grownBy(contentsMargins());
    }

protected:
    // The bell is a 14-unit square centred vertically at the left of the contents, with the title
    // 7 units past it. The colour does not change with hover, press or focus.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = Palette::primaryText.resolve();
        const QRectF content = contentsRect();
        SymbolImage::paint(painter, "bell.badge", QRectF(content.left(), content.center().y() - 7, 14, 14), color);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(content.adjusted(14 + 7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Demo or Data, with the number of assets, on a panel.
class PillView : public QWidget {
public:
    explicit PillView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    void setPill(WorkspacePill pill) {
        pill_ = std::move(pill);
        setToolTip(pill_.help);
        update();
    }
    // 168 wide, and tall enough for the larger of the title and count fonts, with 9 units above
    // and below; the expanding policy lets the width follow the column.
    QSize sizeHint() const override {
        return {168, 9 + std::max(QFontMetrics(uiFont(11)).height(), QFontMetrics(uiFont(10)).height()) + 9};
    }

protected:
    // Paints a rounded panel, then lays out its contents inside 10 units of side padding and 9 of
    // top and bottom: the 12-unit symbol at the left, the count right-aligned, and the title
    // elided into the space between.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, Palette::panel.resolve());
        const QRectF content = QRectF(rect()).adjusted(10, 9, -10, -9);
        const QColor muted = Palette::muted.resolve();
        SymbolImage::paint(painter, pill_.symbol, QRectF(content.left(), content.center().y() - 6, 12, 12), muted);

        // The count keeps its full width; the title gives way.
        const QFont countFont = uiFont(10);
        // Rounded up so a fractional count width never lets the title box reach into the count.
        const double countWidth = std::ceil(QFontMetricsF(countFont).horizontalAdvance(pill_.count));
        painter.setFont(countFont);
        painter.setPen(muted);
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, pill_.count);
        const QFont titleFont = uiFont(11);
        // The title box runs from after the 12-unit symbol and a 7-unit gap to 7 units before the
        // count.
        const QRectF titleBox = content.adjusted(12 + 7, 0, -(countWidth + 7), 0);
        painter.setFont(titleFont);
        painter.setPen(Palette::primaryText.resolve());
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(titleFont).elidedText(pill_.title, Qt::ElideRight, titleBox.width()));
    }

private:
    WorkspacePill pill_;
};

PaintedText* sectionLabel(const QString& title, QWidget* parent) {
    return new PaintedText(title, {10, QFont::Medium}, Palette::muted, parent);
}

// Adds a widget to a vertical layout with extra space around it.
void addPadded(QVBoxLayout* layout, QWidget* widget, QMargins padding) {
    // The nested horizontal layout carries the margins, giving each widget its own padding inside
    // the vertical layout.
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(padding);
    holder->addWidget(widget);
    layout->addLayout(holder);
}

} // namespace

// Widgets are added top to bottom in the order shown. The final refresh needs pill_, watchlistRow_
// and every screen row to exist already.
Sidebar::Sidebar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(0);

    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(0, 12, 0, 14);
    brand->setSpacing(7);
    brand->addWidget(new BrandLogo(35, this));
    brand->addWidget(new PaintedText("Orvanel", {17, QFont::DemiBold}, Palette::primaryText, this));
    brand->addStretch();
    layout->addLayout(brand);

    auto* pill = new PillView(this);
    pill_ = pill;
    addPadded(layout, pill, {0, 0, 0, 20});

    addPadded(layout, sectionLabel("Workspace", this), {10, 0, 0, 10});
    const SidebarRow::Style workspaceStyle{14, uiFont(12, QFont::DemiBold), uiFont(12), QMargins(10, 11, 10, 11)};
    const SidebarRow::Style libraryStyle{12, uiFont(12), uiFont(12), QMargins(10, 10, 10, 10)};
    // Rows are appended to screenRows_ in the order added, kWorkspace then kLibrary, and refresh
    // matches them to screens by that index.
    const auto addScreenRow = [&](Screen screen, const SidebarRow::Style& style, int bottom) {
        auto* row = new SidebarRow(SidebarRows::symbolName(screen), title(screen), style, this);
        connect(row, &QAbstractButton::clicked, this, [this, screen] { model_.setScreen(screen); });
        screenRows_.push_back(row);
        addPadded(layout, row, {0, 0, 0, bottom});
    };
    for (const auto screen : SidebarRows::kWorkspace) addScreenRow(screen, workspaceStyle, 3);

    addPadded(layout, sectionLabel("Library", this), {10, 20, 0, 10});
    auto* watchlist = new SidebarRow("star", "Watchlist", libraryStyle, this);
    watchlistRow_ = watchlist;
    // Flips the watchlist filter, then moves away from screens that list no assets to pattern.
    // setScreen is called only when the screen actually changes.
    connect(watchlist, &QAbstractButton::clicked, this, [this] {
        model_.setOnlyWatchlist(!model_.onlyWatchlist());
        const Screen next = SidebarRows::screenAfterWatchlistToggle(model_.screen());
        if (next != model_.screen()) model_.setScreen(next);
    });
    layout->addWidget(watchlist);
    for (const auto screen : SidebarRows::kLibrary) addScreenRow(screen, libraryStyle, 0);

    layout->addSpacing(25);
    // The stretch takes all spare height, pushing alerts, separator, appearance and version to the
    // bottom.
    layout->addStretch(1);

    auto* alerts = new AlertsRow(this);
    alertsRow_ = alerts;
    connect(alerts, &QAbstractButton::clicked, this, [this] { model_.setShowAlerts(true); });
    // The row's inset comes out of the padding, so the bell and its title stay where they were.
    addPadded(layout, alerts, {8 - AlertsRow::kInset, 0, 8 - AlertsRow::kInset, 16 - AlertsRow::kInset});

    auto* separator = new Fill(Palette::line, this);
    separator->setFixedHeight(1);
    addPadded(layout, separator, {0, 0, 0, 12});

    layout->addWidget(new AppearanceControl(model_, this));

    auto* version = new QHBoxLayout;
    version->setContentsMargins(0, 12, 0, 12);
    version->addWidget(new PaintedText("Orvanel", {9}, Palette::muted, this));
    version->addStretch();
    version->addWidget(new PaintedText(versionLineText(QCoreApplication::applicationVersion()), {9}, Palette::muted, this));
    layout->addLayout(version);

    // Changes to other properties are ignored. refresh reads the whole state each time, so it does
    // not matter which of these five changed.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        using P = AppModel::Property;
        if (property == P::screen || property == P::demoMode || property == P::assets ||
            property == P::onlyWatchlist || property == P::watchlist)
            refresh();
    });
    refresh();
}

// Measures all eight titles in both row weights and adds 76 units of fixed spacing. A widest title
// of 110 gives 186, which is raised to the 196 floor; one of 130 gives 206.
int Sidebar::preferredWidth() {
    double widest = 0;
    for (const QFont& font : {uiFont(12), uiFont(12, QFont::DemiBold)}) {
        const QFontMetricsF metrics(font);
        for (const auto screen : SidebarRows::kWorkspace) widest = std::max(widest, metrics.horizontalAdvance(title(screen)));
        for (const auto screen : SidebarRows::kLibrary) widest = std::max(widest, metrics.horizontalAdvance(title(screen)));
    }
    // Sidebar padding, row padding, the symbol column and its spacing on either side of the title.
    const int needed = static_cast<int>(std::ceil(14 + 10 + 18 + 10 + widest + 10 + 14));
    return std::max(196, needed);
}

// Rebuilds the screen list in the same order as the rows, so row i is current exactly when screen
// i is the model's screen.
void Sidebar::refresh() {
    const auto screens = [] {
        std::vector<Screen> all(SidebarRows::kWorkspace.begin(), SidebarRows::kWorkspace.end());
        all.insert(all.end(), SidebarRows::kLibrary.begin(), SidebarRows::kLibrary.end());
        return all;
    }();
    for (std::size_t i = 0; i < screenRows_.size(); ++i) screenRows_[i]->setCurrent(screens[i] == model_.screen());
    // The casts hold because the constructor stores a SidebarRow in watchlistRow_ and a PillView
    // in pill_.
    auto* watchlist = static_cast<SidebarRow*>(watchlistRow_);
    watchlist->setCurrent(model_.onlyWatchlist());
    watchlist->setSymbol(model_.onlyWatchlist() ? "star.fill" : "star");
    watchlist->setCount(QString::number(model_.watchlist().size()));
    static_cast<PillView*>(pill_)->setPill(workspacePill(model_.demoMode(), model_.assets().size()));
}

// Fills the whole column in the sidebar colour beneath the child widgets.
void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::sidebar.resolve());
}

} // namespace orvanel
