#pragma once

#include "Widgets/DetailLabel.hpp"

#include "Acquisition/MarketQuote.hpp"
#include "Store/Asset.hpp"

#include <QLocale>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

namespace orvanel {

// What the quote store holds: the latest quote per asset id and the last refresh error.
struct MarketQuoteRows {
    std::map<std::string, quorla::MarketQuote> rows;
    std::optional<std::string> error;
};

// The texts of the current-quote view.
struct MarketQuoteContent {
    QString price;
    QStringList sourceLines;
    std::optional<QString> errorLine;
    QString help;
};

// The stored quote when it may stand in for the asset's last close at `now`.
std::optional<quorla::MarketQuote> usableQuote(const quorla::Asset& asset, const MarketQuoteRows& quotes,
                                               quorla::Date now);

// `timeZone` is an IANA identifier; empty means the system's zone.
MarketQuoteContent marketQuoteContent(const quorla::Asset& asset, const MarketQuoteRows& quotes, quorla::Date now,
                                      const QLocale& locale = QLocale(), const QByteArray& timeZone = {});

// A moment with the locale's abbreviated date and short time, in the given zone.
QString quoteTimeText(quorla::Date moment, const QLocale& locale, const QByteArray& timeZone = {});

inline constexpr const char* kQuoteScheduleHelp =
    "Current quotes: crypto every 15 minutes; U.S. stocks at 10 a.m. and 2 p.m. Eastern in paced batches, plus up "
    "to 10 near-breakout stocks every 30 minutes during regular sessions. Provider timestamps are shown. Daily "
    "charts and signals continue to use completed observations.";

// The price block of a detail header: a current quote when one is usable, else the last daily close.
class MarketQuoteView : public QWidget {
    Q_OBJECT
public:
    explicit MarketQuoteView(QWidget* parent = nullptr);
    void setAsset(const quorla::Asset& asset);
    void setQuotes(MarketQuoteRows quotes);
    const MarketQuoteContent& content() const { return content_; }

private:
    void refresh();

    quorla::Asset asset_;
    MarketQuoteRows quotes_;
    MarketQuoteContent content_;
    DetailLabel* price_;
    DetailLabel* firstLine_;
    DetailLabel* secondLine_;
    DetailLabel* error_;
};

} // namespace orvanel
