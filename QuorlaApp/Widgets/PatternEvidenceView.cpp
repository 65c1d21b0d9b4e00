/*
 * Builds a raised panel that explains the five-closest-matches method: a titled heading, two fixed
 * paragraphs and, only when the method document exists beside the application, a link-styled chip
 * that hands the document's file URL to the injected opener. Because methodDocument checks the
 * file system on each call, the constructor decides once whether the chip exists, and
 * documentButton stays null otherwise.
 */
#include "Widgets/PatternEvidenceView.hpp"

#include "Widgets/DetailLabel.hpp"

#include "Support/ResourceLocator.hpp"

#include <QVBoxLayout>

#include <filesystem>

namespace orvanel {
std::optional<QUrl> PatternEvidenceView::methodDocument() {
    const auto file = quorla::ResourceLocator::appDirectory() / "Five-closest-matches.md";
    std::error_code error;
    // The error_code overload keeps a failed check, such as a missing directory or denied access,
    // from throwing; any failure counts as no document.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

PatternEvidenceView::PatternEvidenceView(QWidget* parent, UrlOpener open)
    : Fill(Palette::raised, parent, 8, std::nullopt, 0.4) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);
    auto* title =
        new DetailLabel(QStringLiteral("FIVE CLOSEST HISTORICAL SCENARIOS"), 10, QFont::DemiBold, Palette::mint, this);
    title->setSymbolImage(QStringLiteral("chart.xyaxis.line"));
    layout->addWidget(title);
    layout->addWidget(
        detailLine({QStringLiteral("The five closest shapes are shown without minimum similarity, volatility "
                                   "or market-regime thresholds. Each match comes from a distinct other "
                                   "asset, and its complete outcome predates the observed pattern.")},
                   10, this));
    layout->addWidget(
        detailLine({QStringLiteral("Closer matches carry more weight. Historical agreement and the shaded "
                                   "peer range are descriptive; this five-match configuration has not "
                                   "established a predictive edge. Earlier twenty-match and strict-model "
                                   "accuracy figures do not apply to it.")},
                   10, this));
    if (const auto document = methodDocument()) {
        ChipButton::Look look;
        look.foreground = Palette::sky;
        look.padding = {0, 0, 0, 0};
        look.style = TextStyle{10};
        document_ = new ChipButton(QStringLiteral("Matching method and coverage"), {}, look, this);
        document_->setCursor(Qt::PointingHandCursor);
        // The opener and the URL are held by the lambda, so a click still works after the
        // constructor has returned and the local copies are gone.
        connect(document_, &QAbstractButton::clicked, this, [open = std::move(open), url = *document] { open(url); });
        layout->addWidget(document_, 0, Qt::AlignLeft);
    }
}

} // namespace orvanel
