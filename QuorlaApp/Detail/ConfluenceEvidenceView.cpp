/*
 * Shows the evidence behind a confluence result. A header gives the overall stance and the active
 * tab count, followed by a summary line joined to the detail's context. Below that sits a
 * two-column grid with one card per source in the result. Each card's Open button calls open,
 * which forwards the source name to the detail's openSource callback when one is set. The detail
 * is moved into the view and held for its lifetime, so the buttons can still reach it after
 * construction. A mixed stance adds an orange warning under the grid.
 */
#include "Detail/ConfluenceEvidenceView.hpp"

#include "Widgets/ConfluenceStanceStyle.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SystemColors.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanel {

ConfluenceEvidenceView::ConfluenceEvidenceView(ConfluenceDetail detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail)) {
    const auto& result = detail_.result;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* stance = new DetailLabel(confluenceStanceWord(result.stance), 17, QFont::DemiBold,
                                   confluenceStanceColor(result.stance), this);
    // A mixed stance uses the branching symbol; every other stance uses the stacked one.
    stance->setSymbolImage(result.stance == quorla::ConfluenceStance::mixed ? QStringLiteral("arrow.triangle.branch")
                                                                            : QStringLiteral("square.stack.3d.up"));
    header->addWidget(stance);
    header->addStretch(1);
    // The denominator is fixed at four, whatever the number of sources in the result.
    header->addWidget(new DetailLabel(QString::number(result.activeCount()) + QStringLiteral(" of 4 tabs"), 15,
                                      QFont::DemiBold, Palette::primaryText, this));
    column->addLayout(header);
    auto* summary = new DetailLabel(QString::fromStdString(result.summary()) + QStringLiteral(" \u00b7 ") + detail_.context,
                                    10, QFont::Normal, Palette::muted, this);
    summary->setWrapping(true);
    column->addWidget(summary);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    for (std::size_t i = 0; i < result.sources.size(); ++i) {
        const auto& evidence = result.sources[i];
        // Each source gets a raised rounded card with a minimum height of 90 pixels.
        auto* card = new Fill(Palette::raised, this, 8);
        card->setMinimumHeight(66 + 24);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->addWidget(new DetailLabel(QString::fromStdString(evidence.source), 11, QFont::DemiBold, Palette::primaryText, card));
        top->addStretch(1);
        top->addWidget(new DetailLabel(confluenceStanceWord(evidence.stance), 10, QFont::Normal,
                                       confluenceStanceColor(evidence.stance), card));
        cardColumn->addLayout(top);
        auto* text = new DetailLabel(QString::fromStdString(evidence.detail), 10, QFont::Normal, Palette::muted, card);
        text->setWrapping(true);
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2); // two lines; the tooltip has it all
        text->setToolTip(QString::fromStdString(evidence.detail));
        cardColumn->addWidget(text);
        // Only the card whose source string is exactly Relative Strength gets the extra strength
        // context line.
        if (evidence.source == "Relative Strength") {
            auto* context = new DetailLabel(detail_.strengthContext, 9, QFont::Normal, Palette::muted, card);
            context->setWrapping(true);
            cardColumn->addWidget(context);
        }
        ChipButton::Look look;
        look.foreground = Palette::mint;
        look.padding = {0, 0, 0, 0};
        look.style = {10};
        auto* button = new ChipButton(QStringLiteral("Open ") + QString::fromStdString(evidence.source) +
                                          QStringLiteral(" \u2197"),
                                      {}, look, card);
        // The lambda copies the source string, so it stays valid after the loop's evidence
        // reference goes out of scope.
        connect(button, &QAbstractButton::clicked, this, [this, source = evidence.source] { open(source); });
        cardColumn->addWidget(button, 0, Qt::AlignLeft);
        cardColumn->addStretch(1);
        // Cards fill the grid row by row, two per row: index 3 lands at row 1, column 1.
        grid->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    // Equal stretch factors give the two card columns equal width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    if (result.stance == quorla::ConfluenceStance::mixed) {
        auto* warning = new DetailLabel(QStringLiteral("Conflicting directions are present. This asset is not classified "
                                                       "as bullish or bearish overall."),
                                        10, QFont::Normal, SystemColors::orange, this);
        warning->setWrapping(true);
        column->addWidget(warning);
    }
}

QStringList ConfluenceEvidenceView::openButtonTitles() const {
    QStringList titles;
    // Collects the text of every ChipButton descendant, which in this view are the cards' Open
    // buttons.
    for (const auto* button : findChildren<ChipButton*>()) titles << button->text();
    return titles;
}

void ConfluenceEvidenceView::open(const std::string& source) const {
    // With no callback set, a click does nothing.
    if (detail_.openSource) detail_.openSource(source);
}

} // namespace orvanel
