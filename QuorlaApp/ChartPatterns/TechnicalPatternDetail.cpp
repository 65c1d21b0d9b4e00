/*
 * Builds the scrolling right pane for one detected formation and keeps it in step with the app
 * model. The constructor lays out, top to bottom, the asset header, the titled chart with its
 * legend, a panel of facts, a collapsed methodology section and any data warnings. It then wires
 * the live updates: the star and the chart scale follow AppModel::changed, and the quote follows
 * the quote store's rows and error. The pattern and scan are held by value, so later work such as
 * sharing and scale changes uses the copies taken at construction. setShareButtonMaker can be
 * called after construction and fills the row left empty above the chart.
 */
#include "ChartPatterns/TechnicalPatternDetail.hpp"

#include "ChartPatterns/ChartPatternStyle.hpp"
#include "ChartPatterns/ChartPatternTexts.hpp"
#include "ChartPatterns/FormationShare.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "Models/QtText.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/MarketQuoteView.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/ScalePicker.hpp"
#include "Widgets/StarButton.hpp"
#include "Widgets/SystemColors.hpp"

#include "Models/AppModel.hpp"
#include "Models/MarketQuoteStore.hpp"

#include "Store/DataFreshness.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// Every label in the pane goes through here, so size, weight and adaptive colour are set in one
// place; the parent widget owns the label.
DetailLabel* label(const QString& value, double size, QFont::Weight weight, AdaptiveColor color, QWidget* parent) {
    return new DetailLabel(value, size, weight, color, parent);
}

// Muted, wrapping text for fact notes, methodology paragraphs and data warnings; wrapping lets
// long prose grow in height instead of widening the pane.
DetailLabel* note(const QString& value, double size, QWidget* parent) {
    auto* made = label(value, size, QFont::Normal, Palette::muted, parent);
    made->setWrapping(true);
    return made;
}

// This is the third methodology paragraph and is converted with fromLatin1, so its characters must
// stay within Latin-1.
constexpr const char* kMethodNote =
    "Uses daily closes or completed 3-day / weekly closes. The dashed tail shows newer daily closes in the unfinished "
    "period; it does not confirm a pattern. Highs, lows, candle wicks, and volume are not used for confirmation. "
    "Quality measures geometric fit; it is not the probability of a profitable trade.";

} // namespace

TechnicalPatternDetail::TechnicalPatternDetail(AppModel& model, quorla::TechnicalPattern pattern,
                                               quorla::TechnicalAssetScan scan, double chartHeight, QWidget* parent)
    : QScrollArea(parent), model_(model), pattern_(std::move(pattern)), scan_(std::move(scan)) {
    setFrameShape(QFrame::NoFrame);
    // Resizable so the content widget takes the viewport's width and wrapping labels reflow to it;
    // sideways scrolling is off and the vertical bar always shows, so the width given to content
    // does not jump when the content grows taller than the pane.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Neither the viewport nor the content paints a background, so whatever lies behind the pane
    // shows through.
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget(this);
    content_->setAutoFillBackground(false);
    setWidget(content_);
    // A scan without an asset falls back to a default-constructed Asset, so the header,
    // methodology and notes still build from its default values.
    const quorla::Asset asset = scan_.asset ? *scan_.asset : quorla::Asset{};
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(13);
    header->addWidget(new AssetIdentityIcon(qtext(asset.symbol), asset.category, 48, content_), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(5);
    auto* symbolRow = new QHBoxLayout;
    // A long symbol or name is cut short rather than push the quote and the scale out of view.
    auto* symbol = label(qtext(asset.symbol), 25, QFont::DemiBold, Palette::primaryText, content_);
    symbol->setLineLimit(1);
    symbolRow->addWidget(symbol);
    star_ = new StarButton(content_);
    // The starred state is read once here and then kept current by the changed handler at the end
    // of the constructor.
    star_->setStarred(model_.watchlist().contains(asset.id()));
    // The id is captured by value because the local asset is gone once the constructor returns.
    connect(star_, &QAbstractButton::clicked, this, [this, id = asset.id()] { model_.toggleStar(id); });
    symbolRow->addWidget(star_);
    symbolRow->addStretch(1);
    names->addLayout(symbolRow);
    auto* name = label(qtext(asset.name), 11, QFont::Normal, Palette::muted, content_);
    name->setLineLimit(1);
    names->addWidget(name);
    header->addLayout(names, 1);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(7);
    quote_ = new MarketQuoteView(content_);
    quote_->setAsset(asset);
    trailing->addWidget(quote_, 0, Qt::AlignRight);
    // The picker sets the scale on the model, and the chart follows through the chartScale
    // property change handled below, not through a direct connection.
    auto* scale = new ScalePicker(model_, content_);
    scale->setToolTip(QStringLiteral("Chart price scale"));
    trailing->addWidget(scale, 0, Qt::AlignRight);
    header->addLayout(trailing);
    column->addLayout(header);

    // Chart section.
    auto* section = new QVBoxLayout;
    section->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(qtext(quorla::rawValue(pattern_.kind)), 19, QFont::DemiBold, Palette::primaryText, content_));
    titleRow->addStretch(1);
    ChipButton::Look badge;
    badge.foreground = statusColor(pattern_.status);
    // The same status colour is used for the text and the background, and the background is drawn
    // at 9% opacity, which gives a tinted pill.
    badge.background = statusColor(pattern_.status);
    badge.backgroundOpacity = 0.09;
    badge.padding = {10, 6, 10, 6};
    badge.radius = 11;
    badge.style = {10, QFont::DemiBold};
    titleRow->addWidget(badgeChip(qtext(quorla::rawValue(pattern_.status)), badge, content_));
    section->addLayout(titleRow);
    // Kept as a member and holding only a stretch, so setShareButtonMaker can append the button at
    // the row's right end later.
    shareRow_ = new QHBoxLayout;
    shareRow_->addStretch(1);
    section->addLayout(shareRow_);
    // Built with the model's scale at this moment; later scale changes reach it through setScale
    // in the changed handler.
    chart_ = formationChart(pattern_, scan_, model_.chartScale(), content_);
    // This must come after chart_ is assigned, because setChartHeight dereferences it.
    setChartHeight(chartHeight);
    section->addWidget(chart_);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(18);
    // The lambda captures legend and content_ by reference; it is only called inside the
    // constructor, while both are alive.
    const auto legendLabel = [&](const QString& value, const QString& symbol, AdaptiveColor color) {
        auto* made = label(value, 10, QFont::Normal, color, content_);
        made->setSymbolImage(symbol);
        legend->addWidget(made);
    };
    legendLabel(completedClosesText(pattern_.timeframe), QStringLiteral("minus"), Palette::primaryText);
    legendLabel(QStringLiteral("Formation"), QStringLiteral("point.3.connected.trianglepath.dotted"),
                technicalColor(pattern_.direction));
    legendLabel(QStringLiteral("Boundaries"), QStringLiteral("line.diagonal"), Palette::sky);
    // The dashed-tail entry appears only when the scan has an unfinished period, and it has no
    // symbol image.
    if (hasIncompletePeriod(scan_))
        legendLabel(QStringLiteral("Dashed: latest daily closes \u00b7 incomplete period"), {}, Palette::muted);
    legend->addStretch(1);
    section->addLayout(legend);
    column->addLayout(section);

    // Facts.
    auto* facts = new Fill(Palette::panel, content_, 8);
    auto* factsRow = new QHBoxLayout(facts);
    factsRow->setContentsMargins(16, 16, 16, 16);
    factsRow->setSpacing(20);
    // Each fact gets one column with equal stretch, made of a caption, a value and a wrapping
    // note, so the facts share the panel width evenly.
    for (const auto& fact : formationFacts(pattern_, scan_)) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(7);
        auto* caption = label(fact.label, 8, QFont::Medium, Palette::muted, facts);
        caption->setTracking(0.4);
        cell->addWidget(caption);
        cell->addWidget(label(fact.value, 15, QFont::Medium, Palette::primaryText, facts));
        cell->addWidget(note(fact.note, 9, facts));
        cell->addStretch(1);
        factsRow->addLayout(cell, 1);
    }
    column->addWidget(facts);

    // Methodology, collapsed at first.
    auto* toggle = new QToolButton(content_);
    // "&&": a single "&" would mark a shortcut and not show.
    toggle->setText(QStringLiteral("Pattern details && methodology"));
    // Checkable, so its toggled(bool) signal tells the handler below whether the section is open
    // or closed.
    toggle->setCheckable(true);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    QFont toggleFont = toggle->font();
    toggleFont.setPixelSize(11);
    toggleFont.setWeight(QFont::Medium);
    toggle->setFont(toggleFont);
    methodologyToggle_ = toggle;
    auto* methodology = new QWidget(content_);
    auto* methodologyColumn = new QVBoxLayout(methodology);
    methodologyColumn->setContentsMargins(0, 8, 0, 0);
    methodologyColumn->setSpacing(8);
    // The four paragraphs appear in this order: the kind's explanation, the formation's state, the
    // fixed method note, and the asset's source and adjustment joined by a middle dot.
    for (const QString& paragraph :
         {qtext(quorla::explanation(pattern_.kind)), stateDescription(pattern_), QString::fromLatin1(kMethodNote),
          qtext(asset.source) + QStringLiteral(" \u00b7 ") + qtext(asset.adjustment)})
        methodologyColumn->addWidget(note(paragraph, 11, methodology));
    // The section is hidden and the toggle starts unchecked with a right arrow, so the arrow and
    // the visibility agree before the first toggle.
    methodology->setVisible(false);
    // methodology is the context object, so the connection ends when that widget is destroyed;
    // each toggle flips the arrow between right and down along with the visibility.
    connect(toggle, &QToolButton::toggled, methodology, [toggle, methodology](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        methodology->setVisible(open);
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(methodology);

    // Notes.
    std::vector<QString> notes;
    // The asset's shared data note comes first, then the stale-history warning; either, both or
    // neither may appear.
    if (const auto found = model_.sharedDataNotes().find(asset.id()); found != model_.sharedDataNotes().end())
        notes.push_back(QString::fromStdString(found->second));
    // Staleness is judged against the date at construction and is not checked again while the pane
    // stays open.
    if (quorla::DataFreshness::needsUpdate(asset, quorla::Date::now()))
        notes.push_back(QStringLiteral("This asset's history is stale. Update data before interpreting the setup."));
    for (const auto& value : notes) {
        auto* made = note(value, 10, content_);
        made->setColor(SystemColors::orange);
        made->setSymbolImage(QStringLiteral("clock.badge.exclamationmark"));
        column->addWidget(made);
    }
    column->addStretch(1);

    // With this as the context, the handler stops with the pane; any property other than the
    // watchlist or the chart scale is ignored.
    connect(&model_, &AppModel::changed, this, [this, id = asset.id()](AppModel::Property property) {
        if (property == AppModel::Property::watchlist) star_->setStarred(model_.watchlist().contains(id));
        if (property == AppModel::Property::chartScale) chart_->setScale(model_.chartScale());
    });
    // A new set of rows and a change of error state both refresh the quote, and the call below
    // fills it once at the start.
    connect(&model_.quotes(), &MarketQuoteStore::rowsChanged, this, [this] { refreshQuotes(); });
    connect(&model_.quotes(), &MarketQuoteStore::errorChanged, this, [this] { refreshQuotes(); });
    refreshQuotes();
}

// Passes the view the store's current rows together with its error, so the view decides what to
// show.
void TechnicalPatternDetail::refreshQuotes() { quote_->setQuotes({model_.quotes().rows(), model_.quotes().error()}); }

// The height is truncated to whole pixels, so 320.7 becomes 320.
void TechnicalPatternDetail::setChartHeight(double height) { chart_->setFixedHeight(static_cast<int>(height)); }

void TechnicalPatternDetail::setShareButtonMaker(const ChartShareButtonMaker& maker) {
    // Any earlier button is deleted first, so a second call replaces it, and an empty maker only
    // removes it.
    delete shareButton_;
    shareButton_ = nullptr;
    if (!maker) return;
    // The lambda builds the request at press time, so a share made after a scale change uses the
    // new scale.
    shareButton_ = maker([this] { return shareRequest(); }, Palette::primaryText, content_);
    // Without closes there is neither a chart nor a data date to share.
    shareButton_->setEnabled(scan_.asset && !scan_.asset->bars.empty() && !scan_.bars.empty());
    shareRow_->addWidget(shareButton_);
}

ChartShareRequest TechnicalPatternDetail::shareRequest() const {
    return formationShareRequest(pattern_, scan_, model_.chartScale());
}

// Only labels visible within content_ count, so the methodology paragraphs drop out while
// collapsed; labels with empty text are skipped.
QStringList TechnicalPatternDetail::visibleTexts() const {
    QStringList texts;
    for (const auto* child : content_->findChildren<QLabel*>())
        if (child->isVisibleTo(content_) && !child->text().isEmpty()) texts << child->text();
    return texts;
}

} // namespace orvanel
