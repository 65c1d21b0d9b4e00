/*
 * Lays out the fixed Methodology page: a headline, a series of method cards built from a constant
 * table, and the evidence panel placed among them. These sit inside a scroll area whose column
 * stops widening at kMaximumColumnWidth and is then centred. All work happens in the constructor,
 * and every card text is a compile-time constant. methodCard turns one table entry into a panel,
 * and wrappingText and attribution give the labels their shared settings.
 */
#include "Library/MethodologyView.hpp"

#include "Widgets/LinkLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/PatternEvidenceView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace orvanel {
namespace {

// Holds one card's texts as static UTF-8 strings: the short number shown beside the title and used
// as the panel's object name, the title, the main rule and the smaller muted detail.
struct MethodCard {
    const char* number;
    const char* title;
    const char* text;
    const char* detail;
};

// The cards before the five-closest-scenarios panel, then those after it.
constexpr int kCardsBeforeEvidence = 3;
// The order of cards in the array is their display order. The numbers are display labels only;
// nothing parses them.
constexpr std::array<MethodCard, 8> kMethodCards{{
    {"01", "Five closest matches",
     "Compare the selected trailing pattern with historical windows across the loaded pool and show the "
     "five closest distinct other assets. Patterns are sampled at 49 calendar positions and normalized "
     "using log-price z-scores. Ranking uses shape distance; no minimum correlation, volatility ratio, "
     "recent-direction or market-regime gate hides a chart.",
     "Candidate endpoints are sampled every five observations, within up to 100 years of available "
     "history. Each analog needs valid prices and its full forward outcome must finish before the target "
     "pattern begins. The target and duplicate provider aliases are excluded. The same-category control "
     "still restricts the pool when selected. Outcome-period overlap is measured but does not reject a "
     "peer."},
    {"01b", "Weighted scenarios and shorter histories",
     "Distance-based weights give closer matches more influence, with a 40:1 closest-to-farthest ratio "
     "unless all distances tie. The five risk-adjusted outcomes supply the displayed paths and historical "
     "agreement. The central estimate keeps a 50% weighted analog / 50% trailing-growth blend.",
     "If an asset lacks the chosen history length, use its longest complete shorter supported lookback and "
     "label it on the chart. The forecast horizon stays unchanged. A small custom pool can show fewer than "
     "five available paths and an estimate; agreement rankings require all five. Assets with too little "
     "valid history for matching still show their available observed prices. Both log and linear charts "
     "retain proportional calendar time."},
    {"01c", "Agreement and peer range",
     "Bullish and bearish agreement use the same proximity weights as the paths. Shading spans the minimum "
     "and maximum peer scenarios at each point; it is not an 80% forecast interval. The displayed 95% "
     "reference interval describes historical agreement in a small, correlated sample.",
     "The five-match configuration does not inherit accuracy figures or probability calibration from the "
     "previous twenty-match or strict models. These are historical scenarios for exploration. Five bullish "
     "examples do not establish a 100% chance of a future gain."},
    {"01d", "Chart Patterns",
     "A separate closing-price scanner finds head-and-shoulders reversals, double tops and bottoms, "
     "triangles, wedges, flags, and channels. It uses confirmed swing points and fixed geometric rules in "
     "log-price space. Daily scans use up to 420 observations; weekly scans use up to 200 completed ISO "
     "weeks. Open weeks are excluded.",
     "Swings require 3, 5, or 8 later daily observations (2, 3, or 5 weekly observations) for "
     "confirmation. A pattern becomes detectable only after that lag. Gartleys trigger on the first "
     "completed close satisfying the D ratios, using already recognized XABC anchors; no rebound is "
     "required, and X is the invalidation level. Other patterns require a close beyond the boundary and a "
     "volatility-scaled buffer; a close back through the boundary marks a failed breakout. An "
     "opposite-side break can invalidate a forming setup. Unconfirmed setups expire. Shape quality is not "
     "a win probability. The historical replay uses truncated price histories and enters at the next "
     "close, with 20 daily or 4 weekly observations to evaluate the outcome. It compares direction with "
     "always-up on the same dates. Current-universe selection, overlapping pattern families, provider "
     "aliases, and omitted trading costs limit the evidence. No volume or candle-wick confirmation is "
     "claimed."},
    {"02", "Vol Pinch",
     "20-session realized volatility is the sample standard deviation of daily log returns, annualized by "
     "\u221a252 for market-session assets and \u221a365 for crypto. Current volatility is ranked against the asset's "
     "own valid rolling history, excluding windows that overlap the current 20-session window.",
     "A percentile \u226410 is labeled compressed. Historical episodes use only past data for their percentile "
     "threshold. An expansion occurs when the following 20-session realized volatility is at least 1.5 "
     "times the signal volatility; episodes are separated by 40 sessions. The displayed frequency is "
     "descriptive, not a calibrated breakout probability. Directional filters use separate 3M momentum."},
    {"03", "Relative Strength",
     "Assets are ranked by percentage price change over 1D, 7D, 1M, 3M or 6M. One day means the previous "
     "available daily close. Seven days uses a calendar-week boundary; monthly periods use exact "
     "calendar-month subtraction and the last observation on or before that boundary.",
     "Rank movement compares strongest-first ranks with 1 day, 1 week, or 1 calendar month before the "
     "latest data date in the selected category. Earlier ranks are reconstructed from saved prices in the "
     "currently loaded universe; unavailable earlier ranks show N/A. Filters do not renumber ranks. "
     "Missing boundary history returns no result. Boundary staleness is capped at seven days. Each asset "
     "is measured at its own latest observation, shown in the detail panel. Comparing assets with "
     "different latest dates or currencies needs care. This is raw price momentum, not a risk-adjusted, "
     "FX-adjusted or benchmark-relative measure."},
    {"04", "Data quality & limits",
     "Up to 100 years is the search limit, not a promise of coverage. Daily data must have valid dates and "
     "finite prices. Import rejects duplicate dates and non-daily median frequency. Prices at or below "
     "zero are retained but excluded from log-return windows; this matters for some commodity histories.",
     "Pattern windows with gaps over ten calendar days are excluded; volatility windows crossing gaps are "
     "excluded. Use adjusted stock histories to avoid split artifacts, and a consistent methodology for "
     "continuous futures. The app screens the loaded universe, which is not survivorship-bias-free by "
     "default. Demo histories are deterministic simulations and contain no real market observations. The "
     "historical evaluation was rerun after correcting split-adjustment errors in the expanded archive. "
     "The report compares the forecast with simple baselines. These are retrospective results on "
     "previously studied market periods; a reliable predictive edge has not been established."},
    {"05", "Asset universe & logos",
     "Stablecoins are excluded from the screener and from historical match candidates. This includes "
     "recognized stablecoin receipts and older ticker aliases. Classification uses CoinGecko metadata, not "
     "recent price volatility.",
     "Company and cryptocurrency logos are cached with the app for offline display. Index and commodity "
     "badges identify the instrument when it has no issuer logo. Logos identify their respective assets; "
     "they do not imply endorsement. Custom imports without known artwork use a symbol badge."},
}};

// Applies the shared settings for the page's texts: wrapping, leading and a caller-chosen line
// spacing. The style and optional colour pass straight to PaintedText; the cards pass no colour
// for the title and rule text.
PaintedText* wrappingText(const char* text, TextStyle style, std::optional<AdaptiveColor> color, double lineSpacing,
                          QWidget* parent) {
    auto* label = new PaintedText(QString::fromUtf8(text), style, color, parent);
    label->setWrapping(true);
    label->setLeading(true);
    label->setLineSpacing(lineSpacing);
    return label;
}

// One method: its number beside the title, the rule and its detail, on a panel as wide as the column.
QWidget* methodCard(const MethodCard& card, QWidget* parent) {
    // The panel takes its parent at once, unlike LibraryView's cards, which are parented when they
    // are added to a layout.
    auto* panel = new Fill(Palette::panel, parent, 10, Palette::line);
    // Each card panel's object name is its number, for example "01b", just as the headline's
    // object name is "headline".
    panel->setObjectName(QString::fromUtf8(card.number));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(18);
    auto* number = new PaintedText(QString::fromUtf8(card.number), {17, QFont::Medium, 0, true}, Palette::mint, panel);
    // Top alignment keeps the number level with the title when the texts wrap onto several lines.
    row->addWidget(number, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(wrappingText(card.title, {20, QFont::Medium}, std::nullopt, 0, panel));
    texts->addWidget(wrappingText(card.text, {13}, std::nullopt, 6, panel));
    texts->addWidget(wrappingText(card.detail, {12}, Palette::muted, 6, panel));
    // Stretch 1 gives the texts all the width left after the number and the 18-pixel gap.
    row->addLayout(texts, 1);
    return panel;
}

LinkLabel* attribution(const QString& text, const QString& url, QWidget* parent) {
    auto* link = new LinkLabel(text, QUrl(url), parent);
    // This starts from the label's own font and changes only its pixel size, to 11, so whatever
    // family and weight the label already has are kept.
    QFont font = link->font();
    font.setPixelSize(11);
    link->setFont(font);
    return link;
}

} // namespace

MethodologyView::MethodologyView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The page widget resizes with the viewport and the horizontal bar is off, so the wrapping
    // texts wrap to the column's width instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Unlike the Data Library, this vertical bar appears only when the page is taller than the
    // viewport.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's background shows through.
    viewport()->setAutoFillBackground(false);

    // page is the scroll area's widget. Like the viewport, it does not fill its background.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    // centre is the page's only layout: a row that holds the column between two spacers.
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(page);
    column_->setMaximumWidth(kMaximumColumnWidth);
    // Equal stretches on both sides centre the column once it reaches its widest.
    centre->addStretch(0);
    // The column has stretch 1 and the spacers 0, so the column takes all the width up to
    // kMaximumColumnWidth. Beyond that, the spare width goes to the spacers.
    centre->addWidget(column_, 1);
    centre->addStretch(0);

    auto* items = new QVBoxLayout(column_);
    // These margins are inside the column, so they move with the column as it is centred.
    items->setContentsMargins(28, 28, 28, 28);
    items->setSpacing(18);
    // The two sentences are joined by U+2028, the Unicode line separator, not by a newline.
    auto* headline = wrappingText("Built for exploration.\u2028Grounded in observable history.", {30, QFont::Medium},
                                  std::nullopt, 4, column_);
    headline->setObjectName("headline");
    items->addWidget(headline);
    // With kCardsBeforeEvidence at 3, indexes 0 to 2 (cards 01, 01b and 01c) come first. The
    // PatternEvidenceView goes in just before index 3 (card 01d), and the loop continues to index
    // 7. A value of 8 or more would never match, and the panel would not be added.
    for (int index = 0; index < static_cast<int>(kMethodCards.size()); ++index) {
        // The evidence panel is constructed with only the column as its parent.
        if (index == kCardsBeforeEvidence) items->addWidget(new PatternEvidenceView(column_));
        items->addWidget(methodCard(kMethodCards[index], column_));
    }
    // The attribution row sits after the last card, and its stretch keeps both links at the left.
    auto* links = new QHBoxLayout;
    links->setSpacing(22);
    links->addWidget(attribution("Company logos: Financial Modeling Prep",
                                 "https://site.financialmodelingprep.com/developer/docs/company-image-api", column_));
    links->addWidget(attribution("Crypto logos & classification: CoinGecko", "https://www.coingecko.com/en/api", column_));
    links->addStretch(1);
    items->addLayout(links);
    // The final stretch takes any extra height, so a short page keeps its items at the top.
    items->addStretch(1);
    setWidget(page);
}

} // namespace orvanel
