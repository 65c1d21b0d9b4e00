/*
 * Provides the text helpers for sharing: grapheme-aware cutting and counting, the file name made
 * from the symbol, the X compose URL and the prepared caption. Cutting and counting go by
 * user-perceived characters, so an emoji or an accented letter is never split.
 */
#include "Shell/ChartShareSnapshot.hpp"

#include "Models/QtText.hpp"
#include "Store/Dates.hpp"
#include "Store/ProductConfiguration.hpp"

#include <QTextBoundaryFinder>

namespace orvanel {
namespace {

constexpr const char* kComposeEndpoint = "https://x.com/intent/tweet";

} // namespace

QString firstGraphemes(const QString& value, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1) ++taken;
    return taken < count ? value : value.left(finder.position());
}

int graphemeCount(const QString& value) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString ChartShareSnapshot::filename() const {
    QString kept;
    for (const char32_t scalar : symbol.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        // The two ranges keep marks, digits and letters; punctuation, symbols and spaces become
        // hyphens, so "BTC/USD" gives "Orvanel-BTC-USD.png".
        const bool alphanumeric = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other) ||
                                  (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        kept += alphanumeric ? QString::fromUcs4(&scalar, 1) : QStringLiteral("-");
    }
    return QStringLiteral("Orvanel-") + firstGraphemes(kept, 50) + QStringLiteral(".png");
}

std::optional<QUrl> ChartShareSnapshot::composeURL(const QString& value) {
    QUrl url(QString::fromLatin1(kComposeEndpoint));
    // StrictMode makes setQuery take the already-encoded text as given; an invalid result yields
    // no URL.
    url.setQuery(QStringLiteral("text=") + QString::fromLatin1(QUrl::toPercentEncoding(value)), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString chartShareCaption(const quorla::Asset& asset, const QString& title, quorla::Date date) {
    // The symbol is capped at 24 graphemes and the title at 80.
    return firstGraphemes(QString::fromStdString(asset.symbol), 24) + QStringLiteral(" \u00B7 ") +
           firstGraphemes(title, 80) + QLatin1Char('\n') +
           (asset.isDemo ? QStringLiteral("Demo data") : QStringLiteral("Data through")) + QLatin1Char(' ') +
           QString::fromStdString(quorla::Dates::string(date)) + QStringLiteral(".\n") +
           QStringLiteral("Research, not a trade recommendation.\n") + qtext(quorla::ProductConfiguration::website);
}

} // namespace orvanel
