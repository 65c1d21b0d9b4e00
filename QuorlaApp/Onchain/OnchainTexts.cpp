/*
 * Builds the display text of the onchain coins screen and its detail pane from feed records: the
 * status line, each list row's signal line and 24h change, the fact and evidence grids, the
 * overlay picker options and the snapshot line. Each function is independent and keeps no state,
 * taking records plus locale and time zone and returning strings. Absent values become "Unknown",
 * a dash or a specific hint, chosen row by row. The helpers whole and fixedOr keep non-finite or
 * out-of-range numbers away from integer conversion and printf-style formatting.
 */
#include "Onchain/OnchainTexts.hpp"

#include "Models/QtText.hpp"
#include "Onchain/OnchainBars.hpp"
#include "Onchain/OnchainList.hpp"
#include "Widgets/MarketQuoteView.hpp"
#include "Widgets/NumberText.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvanel {

using quorla::OnchainToken;

namespace {

const QString kUnknown = QStringLiteral("Unknown");
// A middle dot between spaces; it joins signal names and the kind, direction and status of a
// pattern.
const QString kSeparator = QStringLiteral(" \u00B7 ");

// A whole number toward zero; none when it is not finite or outside the 64-bit range.
std::optional<std::int64_t> whole(double value) {
    // 0x1p63 is 2^63, so the truncated value always fits int64. For example, 47.9 gives 47, -2.5
    // gives -2, and 1e19 or NaN give none. The negated comparison also rejects NaN on its own.
    if (!std::isfinite(value) || !(std::abs(value) < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(value));
}

QString signedPercentOr(std::optional<double> fraction, const QString& missing) {
    // Formats only a present value; an absent one yields the caller's chosen missing text, which
    // differs between evidence rows.
    return fraction ? signedPercentText(fraction) : missing;
}

// A number by a pattern; "—" when it is not finite, `missing` when absent.
QString fixedOr(const char* pattern, std::optional<double> value, const QString& missing) {
    if (!value) return missing;
    // Infinity or NaN would print as text like "inf", so it is shown as the dash instead.
    return std::isfinite(*value) ? fixedText(pattern, *value) : dashText();
}

} // namespace

// Makes two passes over the networks. The first finds the newest parsable updatedAt. The second
// sums the catalogued counts and collects the known chains with limited coverage.
QString onchainFreshness(const quorla::OnchainReport* report, const QLocale& locale, const QByteArray& timeZone) {
    const QString fallback = QStringLiteral("Verified $250k\u2013$50m coins \u00B7 Solana, Base and Robinhood Chain");
    if (!report) return fallback;
    std::optional<quorla::Date> latest;
    for (const auto& network : report->networks)
        if (const auto date = quorla::onchainDate(network.updatedAt); date && (!latest || *date > *latest))
            latest = date;
    // A report whose networks have no parsable update time still gets the fallback, even when it
    // has rows.
    if (!latest) return fallback;

    // Counts beyond the 64-bit range stay at its largest value.
    std::int64_t total = 0;
    QStringList limited;
    for (const auto& network : report->networks) {
        std::int64_t count = 0;
        // A missing or negative catalogued count falls back to counting the report's rows on that
        // network. For example, no coverage and three rows with that network key gives 3.
        const auto catalogued = network.coverage ? network.coverage->catalogued : std::nullopt;
        if (catalogued && *catalogued >= 0) {
            count = *catalogued;
        } else {
            for (const auto& row : report->rows) count += row.network == network.network ? 1 : 0;
        }
        // count is never negative here, so comparing it with the room left below the maximum is
        // enough to saturate the sum.
        total = count > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                          : total + count;
        // Only the three known chains are named as limited. A failing network with any other key
        // adds to the count but is not listed.
        if ((network.error || !network.updatedAt) && isKnownChain(network.network))
            limited << chainName(network.network);
    }
    // With no limited chain the line ends with the scan schedule. Otherwise it ends with, for
    // example, "Limited coverage: Solana, Base".
    return QString::number(total) + QStringLiteral(" catalogued \u00B7 Latest scan ") +
           quoteTimeText(*latest, locale, timeZone) +
           (limited.isEmpty() ? QStringLiteral(" \u00B7 Discovery hourly \u00B7 charts every 8h")
                              : QStringLiteral(" \u00B7 Limited coverage: ") + limited.join(QStringLiteral(", ")));
}

QString onchainSignalLine(const OnchainToken::Analysis* analysis) {
    if (!analysis) return QStringLiteral("No setup");
    // An analysis without signal names shows its status text instead.
    if (analysis->signalNames.empty()) return qtext(analysis->status);
    QStringList names;
    for (const auto& name : analysis->signalNames) names << qtext(name);
    return names.join(kSeparator);
}

QString onchainChangeText(std::optional<double> change24h) {
    return signedPercentText(change24h) + QStringLiteral(" \u00B7 24h");
}

AdaptiveColor onchainChangeColor(std::optional<double> change24h) {
    if (!change24h) return Palette::muted;
    // A change of exactly zero counts as up and takes the mint colour.
    return *change24h >= 0 ? Palette::mint : Palette::down;
}

std::vector<OnchainFact> onchainFacts(const OnchainToken& token, const QLocale& locale) {
    QString age = kUnknown;
    // Pool age in whole days, truncated toward zero: 71.5 hours gives 2 days. A non-finite age
    // stays "Unknown".
    if (token.risk.ageHours)
        if (const auto days = whole(*token.risk.ageHours / 24)) age = QString::number(*days) + QStringLiteral(" days");
    return {
        {qtext(token.valuationBasis), onchainUSD(token.marketCap, locale)},
        {QStringLiteral("Pool liquidity"), onchainUSD(token.liquidity, locale)},
        {QStringLiteral("24h volume"), onchainUSD(token.volume24h, locale)},
        {QStringLiteral("Pool age"), age},
        {QStringLiteral("Buy / sell trades"), QString::number(token.buys) + QStringLiteral(" / ") +
                                                  QString::number(token.sells)},
    };
}

OnchainSetupLine onchainSetupLine(const OnchainToken& token, const OnchainToken::Analysis* analysis, quorla::Date now) {
    OnchainSetupLine line;
    if (analysis)
        for (const auto& name : analysis->signalNames) line.chips << qtext(name);
    // The note is set only when there are no chips, so the line shows one or the other.
    if (line.chips.isEmpty()) line.note = analysis ? qtext(analysis->status) : QStringLiteral("No setup");
    // Provisional only when the flag compares equal to true.
    line.provisional = analysis && analysis->provisional == true;
    line.stale = token.isStale(now);
    return line;
}

QString onchainChartMessage(const OnchainToken& token) {
    if (!token.candles.empty()) return {};
    // A token already analysed but without candles is waiting for its history. One never analysed
    // is still queued.
    return token.analyzedAt ? QStringLiteral("Loading chart history\u2026")
                            : QStringLiteral("Chart history is queued for a shared scan. Metadata is available now.");
}

std::vector<OnchainFact> onchainEvidence(const OnchainToken& token, const OnchainToken::Analysis* analysis,
                                         const QLocale& locale, const QByteArray& timeZone) {
    const OnchainToken::Metrics none;
    // Without an analysis the metric rows read from a default-constructed Metrics, so one code
    // path serves both cases.
    const auto& m = analysis ? analysis->metrics : none;
    const auto& risk = token.risk;
    const QString dash = dashText();

    // The default depends on whether candles exist; a parsable analyzedAt replaces it with the
    // formatted time.
    QString refreshed = token.candles.empty() ? QStringLiteral("Queued") : QStringLiteral("Snapshot time unavailable");
    if (const auto scanned = quorla::onchainDate(token.analyzedAt)) refreshed = quoteTimeText(*scanned, locale, timeZone);

    QString peers = QStringLiteral("Needs at least 5 comparable tokens");
    // The percentile arrives as a fraction and is scaled by 100 and rounded: 0.734 shows "73
    // percentile among comparable tokens". A non-finite product shows the dash.
    if (m.peerPercentile)
        peers = std::isfinite(*m.peerPercentile * 100)
                    ? fixedText("%.0f percentile among comparable tokens", *m.peerPercentile * 100)
                    : dash;

    QString liquidityChange = QStringLiteral("Needs another scan");
    if (risk.liquidityChange) liquidityChange = signedPercentText(risk.liquidityChange) + QStringLiteral(" since previous scan");

    QString holders = kUnknown;
    // Holders are truncated to a whole count. top10 is already in percent units and printed with
    // one decimal, so 12.34 shows "12.3%".
    if (risk.holders)
        if (const auto count = whole(*risk.holders)) holders = QString::number(*count);
    QString top10 = kUnknown;
    if (risk.top10 && std::isfinite(*risk.top10)) top10 = fixedText("%.1f%%", *risk.top10);

    // Eighteen rows in a fixed order. Trend, pullback and the three ratio rows say "Unknown" when
    // absent; the other metric rows use the dash. The provider's "not_flagged" honeypot value
    // becomes a sentence, and any other value is shown as given.
    return {
        {QStringLiteral("Trend over observed window"), signedPercentOr(m.trendReturn, kUnknown)},
        {QStringLiteral("Largest pullback"), signedPercentOr(m.maxDrawdown, kUnknown)},
        {QStringLiteral("Chart refreshed"), refreshed},
        {QStringLiteral("Peer relative strength"), peers},
        {QStringLiteral("24h return vs SOL / ETH"), signedPercentOr(m.relativeToNative, dash)},
        {QStringLiteral("Net buying / total flow"), signedPercentOr(m.netBuyRatio, dash)},
        {QStringLiteral("Positive buying periods"), signedPercentOr(m.positiveFlowShare, dash)},
        {QStringLiteral("Holder growth (6\u201348h observations)"), signedPercentOr(m.holderGrowth, dash)},
        {QStringLiteral("Buyer growth (~24h)"), signedPercentOr(m.buyerGrowth, dash)},
        {QStringLiteral("Pool liquidity value change (~24h)"), signedPercentOr(m.liquidityGrowth, dash)},
        {QStringLiteral("Market cap source"), token.marketCapSource ? qtext(*token.marketCapSource) : kUnknown},
        {QStringLiteral("Recent / earlier volume"), fixedOr("%.2f\u00D7", m.volumeRatio, kUnknown)},
        {QStringLiteral("Range compression"), fixedOr("%.2f\u00D7", m.compression, kUnknown)},
        {QStringLiteral("Close-location flow proxy"), fixedOr("%.2f", m.flowProxy, kUnknown)},
        {QStringLiteral("Pool liquidity change"), liquidityChange},
        {QStringLiteral("Holders / top 10 share"), holders + QStringLiteral(" / ") + top10},
        {QStringLiteral("Honeypot check"),
         risk.honeypot == "not_flagged" ? QStringLiteral("Not flagged by provider") : qtext(risk.honeypot)},
        {QStringLiteral("Mint / freeze authority"), qtext(risk.mintAuthority) + QStringLiteral(" / ") + qtext(risk.freezeAuthority)},
    };
}

std::vector<OnchainOverlayOption> onchainOverlayOptions(const OnchainToken::Analysis* analysis) {
    // No options at all when the analysis or its pattern list is missing or empty, so the picker
    // can be hidden.
    if (!analysis || !analysis->patterns || analysis->patterns->empty()) return {};
    const auto describe = [](const OnchainToken::Pattern& p) {
        return qtext(p.kind) + kSeparator + qtext(p.direction) + kSeparator + qtext(p.status);
    };
    // The "auto" label names the pattern that onchainPattern resolves for "auto", or reads
    // "Automatic" when it resolves none.
    const auto* automatic = onchainPattern(analysis, "auto");
    std::vector<OnchainOverlayOption> options{
        {"auto", automatic ? QStringLiteral("Auto: ") + describe(*automatic) : QStringLiteral("Automatic")},
        {"none", QStringLiteral("No overlay")}};
    // After "auto" and "none" comes one option per pattern, with the pattern's kind as the value.
    for (const auto& pattern : *analysis->patterns) options.push_back({pattern.kind, describe(pattern)});
    return options;
}

QString onchainSnapshotLine(const OnchainToken& token) {
    QString line = QStringLiteral("Pool snapshot: ") + qtext(token.observedAt);
    if (token.risk.holderAsOf) line += QStringLiteral(" \u00B7 Holders: ") + qtext(*token.risk.holderAsOf);
    return line;
}

} // namespace orvanel
