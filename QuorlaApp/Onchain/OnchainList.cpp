/*
 * Supplies the on-chain screen's picker options and the logic that turns a report into the
 * visible, ordered token list. onchainRows drops tokens by universe, chain, cap, liquidity, flags,
 * setup and search text, then orders them by liquidity. onchainSelectedSummary picks a row from
 * that list by id, and onchainSelected swaps in a fetched detail when it is at least as new.
 * Option tables are built once as function statics and returned by reference.
 */
#include "Onchain/OnchainList.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanel {

using quorla::OnchainToken;

const std::vector<OnchainOption<std::string>>& onchainNetworkOptions() {
    static const std::vector<OnchainOption<std::string>> options{
        {"all", "All three chains"}, {"solana", "Solana"}, {"base", "Base"}, {"robinhood", "Robinhood Chain"}};
    return options;
}

const std::vector<OnchainOption<std::string>>& onchainSetupOptions() {
    static const std::vector<OnchainOption<std::string>> options = [] {
        std::vector<OnchainOption<std::string>> list{{"bullish", "Bullish setups"},
                                                     {"all", "All candidates"},
                                                     {"accumulating", "Accumulating"},
                                                     {"breakout", "Breaking out"},
                                                     {"patterns", "Chart patterns"}};
        // Each signal name is both value and label, so any setup other than the five fixed keys is
        // matched against signal names in onchainMatches.
        for (const char* signal : {"Steady accumulation", "Higher-low trend", "Tightening base", "Volume breakout",
                                   "Trend pullback", "Rising momentum", "Persistent buying", "Growing participation"})
            list.push_back({signal, QString::fromUtf8(signal)});
        return list;
    }();
    return options;
}

const std::vector<OnchainOption<double>>& onchainCapOptions() {
    static const std::vector<OnchainOption<double>> options{
        {1e6, "$1m"}, {5e6, "$5m"}, {1e7, "$10m"}, {2.5e7, "$25m"}, {5e7, "$50m"}};
    return options;
}

const std::vector<OnchainOption<double>>& onchainLiquidityOptions() {
    static const std::vector<OnchainOption<double>> options{{5e4, "$50k"}, {1e5, "$100k"}, {5e5, "$500k"}};
    return options;
}

bool isKnownChain(const std::string& network) { return network == "solana" || network == "base" || network == "robinhood"; }

// "all" never maps to its label; an unknown network comes back as its raw text.
QString chainName(const std::string& network) {
    for (const auto& option : onchainNetworkOptions())
        if (option.value == network && network != "all") return option.label;
    return QString::fromStdString(network);
}

int onchainHours(const std::string& timeframe) { return timeframe == "1H" ? 1 : 4; }

namespace {

// A formation that counts for the pattern and bullish setups.
bool counts(const OnchainToken::Pattern& pattern) { return pattern.status != "Failed" && pattern.quality > 64; }

bool anyPattern(const OnchainToken::Analysis& analysis, bool bullishOnly) {
    // No pattern list at all counts as no pattern.
    if (!analysis.patterns) return false;
    return std::any_of(analysis.patterns->begin(), analysis.patterns->end(), [bullishOnly](const auto& pattern) {
        return counts(pattern) && (!bullishOnly || pattern.direction == "Bullish");
    });
}

} // namespace

bool onchainMatches(const OnchainToken::Analysis* analysis, const std::string& setup) {
    // "all" is checked before the null test, so tokens without an analysis still pass it; every
    // other setup needs one.
    if (setup == "all") return true;
    if (!analysis) return false;
    if (setup == "accumulating") return analysis->stage == "Accumulating";
    if (setup == "breakout") return analysis->stage == "Breaking out";
    if (setup == "patterns") return anyPattern(*analysis, false);
    // Bullish means any signal at all, or a counting formation whose direction is Bullish.
    if (setup == "bullish") return !analysis->signalNames.empty() || anyPattern(*analysis, true);
    const auto& names = analysis->signalNames;
    return std::find(names.begin(), names.end(), setup) != names.end();
}

std::vector<const OnchainToken*> onchainRows(const quorla::OnchainReport* report, const OnchainFilters& filters,
                                             quorla::Date now) {
    std::vector<const OnchainToken*> rows;
    if (!report) return rows;
    const QString search = QString::fromStdString(filters.search);
    for (const auto& token : report->rows) {
        if (!token.inMicrocapUniverse()) continue;
        if (filters.network != "all" && filters.network != token.network) continue;
        // An unknown cap counts as infinite and so fails every cap; the negated form also drops a
        // NaN cap.
        if (!(token.marketCap.value_or(std::numeric_limits<double>::infinity()) <= filters.cap)) continue;
        // An unknown liquidity counts as 0, so it passes only a zero minimum.
        if (!(token.liquidity.value_or(0) >= filters.minimumLiquidity)) continue;
        // Unless flagged tokens are included, an ineligible or stale token is dropped.
        if (!filters.includeFlagged && (!token.risk.eligible || token.isStale(now))) continue;
        if (!onchainMatches(token.analysis(filters.timeframe), filters.setup)) continue;
        // Case-insensitive match against symbol, name and address joined by spaces.
        if (!search.isEmpty() &&
            !QString::fromStdString(token.symbol + " " + token.name + " " + token.address)
                 .contains(search, Qt::CaseInsensitive))
            continue;
        rows.push_back(&token);
    }
    // Ids compare as bytes: code-point order for UTF-8, not the UTF-16 order of QString.
    std::stable_sort(rows.begin(), rows.end(), [](const OnchainToken* a, const OnchainToken* b) {
        // Highest liquidity first, with unknown liquidity treated as 0.
        const double la = a->liquidity.value_or(0), lb = b->liquidity.value_or(0);
        if (la != lb) return la > lb;
        return a->id < b->id;
    });
    return rows;
}

const OnchainToken* onchainSelectedSummary(const std::vector<const OnchainToken*>& rows,
                                           const std::optional<std::string>& selectedID) {
    if (rows.empty()) return nullptr;
    // When there is no id, or it is not among the filtered rows, the first row is used.
    if (selectedID)
        for (const auto* row : rows)
            if (row->id == *selectedID) return row;
    return rows.front();
}

const OnchainToken* onchainSelected(const OnchainToken* summary,
                                    const std::map<std::string, OnchainToken>& details) {
    if (!summary) return nullptr;
    const auto found = details.find(summary->id);
    if (found == details.end()) return summary;
    const auto time = [](const std::optional<std::string>& text) {
        // A missing or unparseable time becomes minus infinity, so it never beats a known time.
        return quorla::onchainDate(text).value_or(quorla::Date{-std::numeric_limits<double>::infinity()});
    };
    const auto& detail = found->second;
    // Both timestamps must be no older than the summary's; a tie keeps the detail.
    const bool current = time(detail.observedAt) >= time(summary->observedAt) &&
                         time(detail.analyzedAt) >= time(summary->analyzedAt);
    return current ? &detail : summary;
}

QString onchainUSD(std::optional<double> amount, const QLocale& locale) {
    // Both a missing and a non-finite amount read "Unknown".
    if (!amount || !std::isfinite(*amount)) return QStringLiteral("Unknown");
    const double value = *amount;
    // 2.5e6 gives "$2.50m" and 250000 gives "$250k"; these two branches ignore the locale.
    if (value >= 1'000'000) return QString::asprintf("$%.2fm", value / 1'000'000);
    if (value >= 100'000) return QString::asprintf("$%.0fk", value / 1'000);
    // Anything below 1, negatives included, uses five significant digits: 0.000123 gives
    // "$0.000123".
    if (value < 1) return QStringLiteral("$") + QString::asprintf("%.5g", value);
    // From 1 to just under 100k, two decimals in the locale: 1234.5 gives "$1,234.50" in English.
    return QStringLiteral("$") + locale.toString(value, 'f', 2);
}

} // namespace orvanel
