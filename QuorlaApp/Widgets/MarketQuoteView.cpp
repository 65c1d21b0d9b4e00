/*
 * Builds and shows the price block for one asset. `marketQuoteContent` turns an asset, the stored
 * quotes and the current moment into plain texts: the price, one or two source lines, an optional
 * error and a tooltip. It relies on `usableQuote` to decide whether a stored quote replaces the
 * last daily close. `MarketQuoteView` keeps copies of the asset and quotes, and each setter reruns
 * `refresh`, which recomputes the content with the default locale and zone and pushes it into four
 * labels.
 */
#include "Widgets/MarketQuoteView.hpp"

#include "Widgets/PriceText.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/Dates.hpp"

#include <QVBoxLayout>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace orvanel {

std::optional<quorla::MarketQuote> usableQuote(const quorla::Asset& asset, const MarketQuoteRows& quotes,
                                               quorla::Date now) {
    const auto found = quotes.rows.find(asset.id());
    // A missing entry for the asset id, or one the quote itself rejects for this asset at `now`,
    // both give none, and the caller falls back to the daily close.
    if (found == quotes.rows.end() || !found->second.usable(asset, now)) return std::nullopt;
    return found->second;
}

QString quoteTimeText(quorla::Date moment, const QLocale& locale, const QByteArray& timeZone) {
    // ICU takes a locale name in the same underscore form that `QLocale::name` gives, such as
    // "en_US".
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    // If ICU cannot build a formatter the time text is empty, and the quote line then ends at its
    // separator.
    if (!format) return {};
    // Without a zone the formatter keeps ICU's default zone; `adoptTimeZone` takes ownership of
    // the created zone object.
    if (!timeZone.isEmpty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone.constData())));
    icu::UnicodeString text;
    // `UDate` counts milliseconds since the epoch, so 1,700,000,000 seconds becomes
    // 1,700,000,000,000.
    format->format(static_cast<UDate>(moment.unixSeconds() * 1000), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

MarketQuoteContent marketQuoteContent(const quorla::Asset& asset, const MarketQuoteRows& quotes, quorla::Date now,
                                      const QLocale& locale, const QByteArray& timeZone) {
    MarketQuoteContent content;
    const auto quote = usableQuote(asset, quotes, now);
    const QString currency = QString::fromStdString(asset.currency);
    content.price = priceText(quote ? quote->price : asset.latest(), locale);
    // Only a usable quote that carries a date gets the quote lines. A usable quote without a date
    // still supplies the price but falls through to the daily-close line.
    const auto quoted = quote ? quote->date() : std::nullopt;
    if (quoted) {
        // Two lines follow: when the quote was taken, and the daily close that the charts keep
        // using.
        content.sourceLines << currency + QStringLiteral(" \u00B7 Quote ") + quoteTimeText(*quoted, locale, timeZone)
                            << QStringLiteral("Charts use daily close ") + priceText(asset.latest(), locale);
    } else {
        content.sourceLines << currency + QStringLiteral(" \u00B7 Daily close \u00B7 ") +
                                   (asset.bars.empty() ? QStringLiteral("Unavailable")
                                                       : QString::fromStdString(
                                                             quorla::Dates::string(asset.bars.back().date)));
    }
    // The refresh error shows only for stocks and crypto, the classes that the schedule text
    // describes.
    const bool quotedClass = asset.category == quorla::AssetClass::stocks || asset.category == quorla::AssetClass::crypto;
    if (quotes.error && quotedClass) content.errorLine = QString::fromStdString(*quotes.error);
    content.help = QString::fromUtf8(kQuoteScheduleHelp);
    if (quote) content.help += QStringLiteral(" Source: ") + QString::fromStdString(quote->source) + ".";
    return content;
}

MarketQuoteView::MarketQuoteView(QWidget* parent)
    : QWidget(parent), price_(new DetailLabel({}, 26, QFont::Medium, Palette::primaryText, this)),
      firstLine_(new DetailLabel({}, 10, QFont::Normal, Palette::muted, this)),
      secondLine_(new DetailLabel({}, 10, QFont::Normal, Palette::muted, this)),
      error_(new DetailLabel({}, 9, QFont::Normal, SystemColors::orange, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (auto* label : {price_, firstLine_, secondLine_, error_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(label, 0, Qt::AlignRight);
    }
    // Fills the labels once, so a new view already shows the fallback texts for its
    // default-constructed asset.
    refresh();
}

void MarketQuoteView::setAsset(const quorla::Asset& asset) {
    asset_ = asset;
    refresh();
}

void MarketQuoteView::setQuotes(MarketQuoteRows quotes) {
    quotes_ = std::move(quotes);
    refresh();
}

void MarketQuoteView::refresh() {
    // Uses the default locale and the system zone, and reads the clock on each call, so a quote's
    // usability is judged as of the last setter call.
    content_ = marketQuoteContent(asset_, quotes_, quorla::Date::now());
    price_->setText(content_.price);
    firstLine_->setText(content_.sourceLines.value(0));
    secondLine_->setText(content_.sourceLines.value(1));
    // The daily-close case yields a single line, so the second label hides.
    secondLine_->setVisible(content_.sourceLines.size() > 1);
    error_->setText(content_.errorLine.value_or(QString()));
    error_->setVisible(content_.errorLine.has_value());
    setToolTip(content_.help);
}

} // namespace orvanel
