/*
 * Turns a pattern result's ranked matches into card text, then lays the cards out in a widget
 * grid. matchListContent formats each match into a MatchCard. Its colour comes from its rank
 * position, its weight from a MatchWeights lookup, and its closeness line from strict metrics when
 * the match has them. MatchList builds one card widget per MatchCard, three to a row. It keeps
 * each widget beside its match id in two parallel vectors, so setHiddenMatches can dim cards later
 * without rebuilding anything. A hidden card is dimmed as a whole through a graphics opacity
 * effect on its frame.
 */
#include "Detail/MatchList.hpp"

#include "Detail/MatchWeights.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/Sparkline.hpp"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace orvanel {
namespace {

// A card's rounded tint and outline in its match's colour.
class CardFrame : public QWidget {
public:
    CardFrame(PaletteEntry color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The rectangle is inset by half a pixel so the antialiased 1-pixel outline falls on pixel
        // centres and is not clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The appearance is read on every paint, so the tint and outline follow the current light
        // or dark mode whenever the card repaints.
        const bool dark = AppearanceState::isDark();
        // The fill and the outline resolve the same palette entry, with 0.04 for the fill and 0.2
        // for the outline.
        painter.fillPath(shape, color_.resolve(dark, 0.04));
        painter.setPen(QPen(color_.resolve(dark, 0.2), 1));
        painter.drawPath(shape);
    }

private:
    PaletteEntry color_;
};

// At full opacity the effect is removed instead of being set to 1, so a visible card paints
// without an opacity effect. Below 1 a new effect is created on each call; Qt deletes the widget's
// previous effect when another one is installed.
void setCardOpacity(QWidget* card, double opacity) {
    if (opacity >= 1) {
        card->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(opacity);
    card->setGraphicsEffect(effect);
}

// Builds one card from top to bottom: identity row, name, category, closeness, window, sparkline,
// then outcome row. All widgets are parented to the frame, so the opacity effect applied at the
// end covers the whole card.
QWidget* cardWidget(const MatchCard& card, QWidget* parent) {
    auto* frame = new CardFrame(card.color, parent);
    auto* stack = new QVBoxLayout(frame);
    stack->setContentsMargins(13, 13, 13, 13);
    stack->setSpacing(9);
    // DetailLabel's constructor takes only a colour, so setColor applies it again together with
    // the opacity, which defaults to 1 for the text colours.
    const auto label = [frame](const QString& text, double size, AdaptiveColor color, double opacity = 1,
                               QFont::Weight weight = QFont::Normal) {
        auto* item = new DetailLabel(text, size, weight, color, frame);
        item->setColor(color, opacity);
        return item;
    };

    auto* identity = new QHBoxLayout;
    identity->setSpacing(7);
    identity->addWidget(new AssetIdentityIcon(card.symbol, card.iconCategory, 24, frame));
    // The symbol and the weight use the match's palette entry, colour and opacity both, so they
    // carry the same colour the match is given by its rank position.
    identity->addWidget(label(card.symbol, 13, card.color.color, card.color.opacity, QFont::DemiBold));
    identity->addStretch(1);
    auto* weight = label(card.weight, 10, card.color.color, card.color.opacity);
    weight->setMonospaced(true);
    identity->addWidget(weight);
    stack->addLayout(identity);

    auto* name = label(card.name, 10, Palette::primaryText);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // one line, cut short when narrow
    stack->addWidget(name);
    stack->addWidget(label(card.category, 9, Palette::muted));
    auto* closeness = label(card.closeness, 9, Palette::muted);
    // Like the name, the closeness line has its size hint ignored horizontally, so a long
    // similarity text cannot widen its grid column.
    closeness->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(closeness);
    stack->addWidget(label(card.window, 9, Palette::muted));
    auto* path = new Sparkline(frame);
    path->setValues(card.path);
    path->setColor(card.color.color);
    path->setFixedHeight(27);
    stack->addWidget(path);

    auto* outcome = new QHBoxLayout;
    outcome->addWidget(label(card.next, 8, Palette::muted));
    outcome->addStretch(1);
    auto* projected = label(card.projected, 13, card.projectedColor, 1, QFont::Medium);
    projected->setMonospaced(true);
    outcome->addWidget(projected);
    stack->addLayout(outcome);
    // Called last, once every child exists. A hidden card (MatchCard::opacity gives 0.45) starts
    // dimmed.
    setCardOpacity(frame, card.opacity());
    return frame;
}

} // namespace

QString matchMonth(quorla::Date date, const QLocale& locale) {
    // The value is floored rather than truncated, so times before 1970 round to the earlier second
    // and stay on the same UTC day. For example, -0.5 becomes -1 (31 Dec 1969), not 0.
    const auto seconds = static_cast<qint64>(std::floor(date.unixSeconds()));
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()), QStringLiteral("MMM yyyy"));
}

// The caption counts every ranked match, including ones the agreement did not keep. For 5 matches
// it reads "5 WEIGHTED HISTORICAL MATCHES".
MatchListContent matchListContent(const quorla::PatternResult& pattern, quorla::MatchScope scope,
                                  quorla::Horizon forecast, const std::set<std::string>& hiddenMatches,
                                  const QLocale& locale) {
    MatchListContent content;
    content.caption = QString::number(pattern.matches.size()) + QStringLiteral(" WEIGHTED HISTORICAL MATCHES");
    content.scope = scope == quorla::MatchScope::sameCategory ? QStringLiteral("Same category")
                                                              : QStringLiteral("All loaded assets");
    // The weights are built once and then looked up by each match's position i, the same index
    // that picks its palette colour.
    const MatchWeights weights(pattern);
    const QString next = QStringLiteral("NEXT ") + QString::fromStdString(quorla::label(forecast));
    for (std::size_t i = 0; i < pattern.matches.size(); ++i) {
        const auto& match = pattern.matches[i];
        MatchCard card;
        card.matchID = match.id();
        card.color = PatternPalette::color(i);
        card.hidden = hiddenMatches.contains(card.matchID);
        card.symbol = QString::fromStdString(match.symbol);
        // A match without a category still needs an icon, so it falls back to the stocks icon
        // while its category text says "Historical asset".
        card.iconCategory = match.category.value_or(quorla::AssetClass::stocks);
        const auto weight = weights.weight(i);
        // A match the agreement did not keep has no weight and shows dashText() before " wt".
        card.weight = (weight ? percentText(*weight) : dashText()) + QStringLiteral(" wt");
        card.name = QString::fromStdString(match.name);
        card.category = match.category ? QString::fromStdString(std::string(quorla::label(*match.category)))
                                       : QStringLiteral("Historical asset");
        // When strict metrics exist, the correlation is scaled to a percentage, so 0.973 becomes
        // "Shape 97.3%" followed by the aligned error to two decimals. Otherwise the line shows
        // similarity to one decimal and distance to three.
        card.closeness =
            match.strictMetrics
                ? fixedText("Shape %.1f%%", match.strictMetrics->correlation * 100) +
                      fixedText(" \u00B7 aligned error %.2f", match.strictMetrics->alignedError)
                : fixedText("Similarity %.1f", match.similarity) + fixedText(" \u00B7 distance %.3f", match.distance);
        card.window = matchMonth(match.start, locale) + QStringLiteral(" \u2192 ") + matchMonth(match.end, locale);
        card.path = match.historicalPath;
        card.next = next;
        const double projected = match.projectedReturn();
        card.projected = signedPercentText(projected);
        // A non-finite projection is muted. Zero counts with the gains and is shown in mint, and
        // only a negative value is shown as down.
        card.projectedColor = !std::isfinite(projected) ? Palette::muted
                              : projected >= 0          ? Palette::mint
                                                        : Palette::down;
        content.cards.push_back(std::move(card));
    }
    // The eligible window count uses the locale's number format, which may include digit grouping.
    // The episode count uses plain QString::number.
    content.windowsNote = locale.toString(static_cast<qlonglong>(pattern.eligibleWindows)) +
                          QStringLiteral(" eligible historical windows \u00B7 ") +
                          QString::number(pattern.independentEpisodes()) +
                          QStringLiteral(" distinct outcome periods among these matches. Peer weights depend on "
                                         "closeness, never on how profitable an outcome was. Overlapping market "
                                         "periods reduce the independent information in these paths.");
    return content;
}

// Card i goes to row i / 3 and column i % 3. For example, the fifth card (i = 4) lands in row 1,
// column 1. cards_ and ids_ are filled in the same step, so equal indices refer to the same match.
MatchList::MatchList(const MatchListContent& content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(15);
    auto* header = new QHBoxLayout;
    header->addWidget(eyebrow(content.caption, this));
    header->addStretch(1);
    header->addWidget(new DetailLabel(content.scope, 10, QFont::Normal, Palette::muted, this));
    stack->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // All three columns stretch equally, so the cards share the width evenly whatever their text.
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
    for (std::size_t i = 0; i < content.cards.size(); ++i) {
        auto* card = cardWidget(content.cards[i], this);
        // A small minimum width, together with the ignored size policies inside the card, lets the
        // columns narrow below the width of the card text.
        card->setMinimumWidth(10);
        grid->addWidget(card, static_cast<int>(i / 3), static_cast<int>(i % 3));
        cards_.push_back(card);
        ids_.push_back(content.cards[i].matchID);
    }
    stack->addLayout(grid);
    auto* note = new DetailLabel(content.windowsNote, 10, QFont::Normal, Palette::muted, this);
    note->setWrapping(true);
    stack->addWidget(note);
}

// Every card is reset on each call. A card whose id is absent from the set returns to full
// opacity, and ids in the set that match no card have no effect. The 0.45 matches
// MatchCard::opacity.
void MatchList::setHiddenMatches(const std::set<std::string>& hiddenMatches) {
    for (std::size_t i = 0; i < cards_.size(); ++i)
        setCardOpacity(cards_[i], hiddenMatches.contains(ids_[i]) ? 0.45 : 1);
}

} // namespace orvanel
