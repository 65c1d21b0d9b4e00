/*
 * Builds the whole detail view for one token in a single constructor pass. It looks up the token's
 * analysis for the chosen timeframe and feeds both into the text helpers. It then lays out, top to
 * bottom, the header, contract row, setup chips, facts grid, chart controls, price and volume
 * canvases, evidence, risk notes, pool link and explanation. Nothing is kept after construction:
 * the scale buttons, overlay picker and explanation toggle only emit signals, so the charts and
 * the explanation change only when a new pane is built from new inputs. The canvases get closures
 * that hold the shared token pointer, so the token stays alive for a drawing that finishes later.
 */
#include "Onchain/OnchainDetailPane.hpp"

#include "Models/QtText.hpp"
#include "Onchain/OnchainBars.hpp"
#include "Onchain/OnchainChartCanvas.hpp"
#include "Onchain/OnchainChartDrawing.hpp"
#include "Onchain/OnchainList.hpp"
#include "Onchain/OnchainTexts.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SystemColors.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// Longer histories are drawn off the interface thread.
constexpr std::size_t kLongHistory = 2000;

// Wrapping label used for free text; fixed values such as figures and evidence rows build a
// DetailLabel directly and stay unwrapped.
DetailLabel* label(const QString& content, double size, AdaptiveColor color, QWidget* parent,
                   QFont::Weight weight = QFont::Normal) {
    auto* result = new DetailLabel(content, size, weight, color, parent);
    result->setWrapping(true);
    return result;
}

// Only web pages of a named host open from the pane.
std::optional<QUrl> safeLink(const std::optional<std::string>& address) {
    if (!address) return std::nullopt;
    // Strict mode turns malformed text into an invalid URL instead of being repaired, so the check
    // below rejects it.
    const QUrl url(qtext(*address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

// A small title above a larger monospaced figure, so digits take equal width from cell to cell.
QWidget* metricCell(const QString& title, const QString& value, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(title, 10, Palette::muted, cell));
    auto* figure = new DetailLabel(value, 16, QFont::Medium, Palette::primaryText, cell);
    figure->setMonospaced(true);
    column->addWidget(figure);
    return cell;
}

// The title sits on the left and the stretch pushes the value to the right edge.
QWidget* evidence(const QString& title, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new DetailLabel(title, 11, QFont::Normal, Palette::muted, row));
    line->addStretch(1);
    line->addWidget(new DetailLabel(value, 11, QFont::Normal, Palette::primaryText, row));
    return row;
}

// Two exclusive segments; the pane reports a press and the view decides.
QWidget* segments(const QStringList& names, int current, QWidget* parent, const std::function<void(int)>& chosen) {
    // QButtonGroup is exclusive by default, so checking one button unchecks the other; an
    // out-of-range current leaves both unchecked.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QPushButton(names[i], box);
        button->setCheckable(true);
        button->setChecked(i == current);
        // The button's id is its index, so idClicked hands the index straight to chosen.
        group->addButton(button, i);
        row->addWidget(button);
    }
    // Using box as the context object ends the connection when the segments widget is destroyed.
    QObject::connect(group, &QButtonGroup::idClicked, box, chosen);
    return box;
}

} // namespace

OnchainDetailPane::OnchainDetailPane(const OnchainDetailInputs& in, QWidget* parent) : QWidget(parent) {
    const auto& token = *in.token;
    // A pointer that is passed to the setup, overlay and evidence helpers as is; the list's
    // onchainMatches treats a null one as no analysis.
    const auto* analysis = token.analysis(in.timeframe);
    // "1H" gives 1 and any other timeframe gives 4; both chart closures below use this bar length.
    const int hours = onchainHours(in.timeframe);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    auto* identity = new QVBoxLayout;
    identity->setSpacing(6);
    identity->addWidget(new DetailLabel(qtext(token.symbol), 27, QFont::DemiBold, Palette::primaryText, this));
    identity->addWidget(label(qtext(token.name) + QStringLiteral(" \u00B7 ") + chainName(token.network) +
                                  QStringLiteral(" \u00B7 ") + qtext(token.dex),
                              12, Palette::muted, this));
    header->addLayout(identity, 1);
    auto* price = new QVBoxLayout;
    price->setSpacing(6);
    auto* priceText = new DetailLabel(onchainUSD(token.price), 26, QFont::DemiBold, Palette::primaryText, this);
    priceText->setAlignment(Qt::AlignRight);
    price->addWidget(priceText);
    auto* change = new DetailLabel(onchainChangeText(token.change24h), 12, QFont::Normal,
                                   onchainChangeColor(token.change24h), this);
    change->setAlignment(Qt::AlignRight);
    price->addWidget(change);
    header->addLayout(price);
    column->addLayout(header);

    // Contract.
    auto* contract = new QHBoxLayout;
    auto* address = new DetailLabel(qtext(token.address), 10, QFont::Normal, Palette::muted, this);
    address->setMonospaced(true);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contract->addWidget(address, 1);
    auto* copy = new QPushButton(QStringLiteral("Copy contract"), this);
    // The address text is captured by value, so the button does not depend on the token once the
    // pane is built.
    connect(copy, &QPushButton::clicked, this, [value = qtext(token.address)] {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(value);
    });
    contract->addWidget(copy);
    column->addLayout(contract);

    // Setup line.
    const auto setup = onchainSetupLine(token, analysis, in.now);
    auto* setupRow = new QHBoxLayout;
    for (const auto& chip : setup.chips) {
        // Every chip gets the same mint look, with the fill at 8% opacity behind mint text.
        ChipButton::Look look;
        look.foreground = Palette::mint;
        look.background = Palette::mint;
        look.backgroundOpacity = 0.08;
        look.padding = {8, 4, 8, 4};
        look.style = {11, QFont::Medium};
        setupRow->addWidget(badgeChip(chip, look, this));
    }
    if (!setup.note.isEmpty()) setupRow->addWidget(new DetailLabel(setup.note, 11, QFont::Normal, Palette::muted, this));
    if (setup.provisional)
        setupRow->addWidget(new DetailLabel(QStringLiteral("Provisional \u00B7 short history"), 13, QFont::Normal,
                                            Palette::muted, this));
    if (setup.stale)
        setupRow->addWidget(new DetailLabel(QStringLiteral("Stale snapshot"), 13, QFont::Normal, SystemColors::orange, this));
    setupRow->addStretch(1);
    column->addLayout(setupRow);

    // Facts.
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(18);
    const auto facts = onchainFacts(token);
    for (std::size_t i = 0; i < facts.size(); ++i)
        grid->addWidget(metricCell(facts[i].label, facts[i].value, this), static_cast<int>(i / 3), static_cast<int>(i % 3));
    // Equal stretch makes the three columns share the width evenly.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    column->addWidget(paletteRule(Qt::Horizontal, this));

    // Chart heading, scale and overlay.
    auto* heading = new QHBoxLayout;
    heading->addWidget(new DetailLabel(qtext(in.timeframe) + QStringLiteral(" completed closes \u00B7 USD"), 11,
                                       QFont::Normal, Palette::muted, this));
    heading->addStretch(1);
    // Segment 0 is Linear and 1 is Log, so id 1 is reported as logarithmic.
    auto* scale = segments({QStringLiteral("Linear"), QStringLiteral("Log")}, in.logarithmic ? 1 : 0, this,
                           [this](int id) { emit scaleChosen(id == 1); });
    scale->setFixedWidth(130);
    scale->setAccessibleName(QStringLiteral("Scale"));
    heading->addWidget(scale);
    column->addLayout(heading);

    // No options means the picker and its caption are left out entirely.
    const auto overlay = onchainOverlayOptions(analysis);
    if (!overlay.empty()) {
        auto* picker = new QComboBox(this);
        picker->setAccessibleName(QStringLiteral("Pattern overlay"));
        int current = -1;
        for (std::size_t i = 0; i < overlay.size(); ++i) {
            // The label is what is shown; the option's value is stored as item data and is what
            // gets emitted.
            picker->addItem(overlay[i].label, qtext(overlay[i].value));
            // Only the first matching value is selected; if none matches, current stays -1 and the
            // picker shows no selection.
            if (overlay[i].value == in.patternChoice && current < 0) current = static_cast<int>(i);
        }
        // Filled before it reports anything: refilling never writes the choice.
        picker->setCurrentIndex(current);
        // activated fires only on user choice, not on setCurrentIndex, and reports the stored
        // value rather than the label.
        connect(picker, &QComboBox::activated, this,
                [this, picker](int index) { emit overlayChosen(picker->itemData(index).toString().toStdString()); });
        auto* overlayRow = new QHBoxLayout;
        overlayRow->addWidget(new DetailLabel(QStringLiteral("Pattern overlay"), 11, QFont::Normal, Palette::muted, this));
        overlayRow->addWidget(picker);
        overlayRow->addStretch(1);
        column->addLayout(overlayRow);
    }
    if (in.detailError) column->addWidget(label(qtext(*in.detailError), 11, Palette::muted, this));
    if (const auto message = onchainChartMessage(token); !message.isEmpty())
        column->addWidget(label(message, 12, Palette::muted, this));

    // The drawings share the pane's token: they may run on the pool.
    const auto shared = in.token;
    // More than 2000 candles means both canvases draw on the pool; at 2000 or fewer they draw on
    // the interface thread.
    const bool inBackground = token.candles.size() > kLongHistory;
    column->addWidget(new OnchainChartCanvas(
        [shared, hours, logarithmic = in.logarithmic, choice = in.patternChoice](QSizeF size) {
            // The closure runs again for each size it is given, rebuilding the items from the
            // captured inputs.
            return onchainChartItems({*shared, hours, logarithmic, choice}, size);
        },
        330, inBackground, this));
    column->addWidget(new OnchainChartCanvas(
        [shared, hours](QSizeF size) { return onchainVolumeItems(onchainBars(shared->candles, hours), hours, size); },
        60, inBackground, this));
    column->addWidget(label(qtext(in.timeframe) +
                                QStringLiteral(" volume \u00B7 Blue lines: prior range high / low. Prices are from this pool."),
                            10, Palette::muted, this));
    column->addWidget(paletteRule(Qt::Horizontal, this));

    // Evidence and risk notes.
    column->addWidget(new DetailLabel(QStringLiteral("Evidence & checks"), 16, QFont::DemiBold, Palette::primaryText, this));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const auto& row : onchainEvidence(token, analysis)) rows->addWidget(evidence(row.label, row.value, this));
    column->addLayout(rows);
    // Blocked reasons come first, then warnings, each drawn with a thin orange bar at 60% opacity
    // beside it.
    std::vector<std::string> notes = token.risk.blocked;
    notes.insert(notes.end(), token.risk.warnings.begin(), token.risk.warnings.end());
    for (const auto& note : notes) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* bar = new Fill(SystemColors::orange, this, 0, {}, 0.6);
        bar->setFixedWidth(2);
        line->addWidget(bar);
        line->addWidget(label(qtext(note), 11, Palette::muted, this), 1);
        column->addLayout(line);
    }
    // The row appears only when safeLink accepted the pool's address.
    if (const auto pool = safeLink(token.poolURL()))
        column->addWidget(new LinkLabel(QStringLiteral("Inspect pool on GeckoTerminal \u2197"), *pool, this));
    column->addWidget(label(onchainSnapshotLine(token), 10, Palette::muted, this));

    // The explanation, closed at first.
    auto* toggle = new QToolButton(this);
    toggle->setText(QStringLiteral("How this screen works"));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow and checked state mirror the input; the paragraphs below are added only when it is
    // open.
    toggle->setArrowType(in.explanationOpen ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    toggle->setChecked(in.explanationOpen);
    connect(toggle, &QToolButton::toggled, this, [this](bool open) { emit explanationToggled(open); });
    column->addWidget(toggle);
    if (in.explanationOpen) {
        // The literals hold non-ASCII characters such as the en dash, hence the UTF-8 conversion.
        for (const char* paragraph : {
                 "Steady accumulation looks for smooth, gradual advances, consistent gains and limited pullbacks, "
                 "without one dominant pump candle. Higher-low trends identify rising support; tightening bases "
                 "identify compressing ranges. It does not verify wallet accumulation. Volume breakouts clear the "
                 "previous 24-candle high with increased activity. Trend pullbacks look for an uptrend retracing on "
                 "lighter volume; rising momentum combines trend and volume.",
                 "We keep a persistent catalogue across Solana, Base and Robinhood Chain. Pool metadata is refreshed "
                 "in batches and detailed charts rotate within a shared hourly budget. All candidates includes tokens "
                 "waiting for chart history. Chart patterns use completed intraday candles and confirmed pivots. Short "
                 "histories are provisional. Holder and buying-flow evidence builds from distinct provider "
                 "observations; missing fields remain unknown. Unknown security checks are not a safety guarantee. "
                 "Only verified $250k\u2013$50m market caps qualify. Listed coins use the overall CoinGecko market "
                 "cap; unknown caps, FDV-only entries, wrapped coins and tokenized stocks are excluded. This is a "
                 "low-cap discovery tool. Tokens are ordered by pool liquidity, not by a rating or predicted return."})
            column->addWidget(label(QString::fromUtf8(paragraph), 11, Palette::muted, this));
        column->addWidget(new LinkLabel(QStringLiteral("Data provided by CoinGecko / GeckoTerminal"),
                                        QUrl(QStringLiteral("https://www.coingecko.com/en/api")), this));
    }
    // The trailing stretch keeps everything pushed to the top when the pane is taller than its
    // content.
    column->addStretch(1);
}

} // namespace orvanel
