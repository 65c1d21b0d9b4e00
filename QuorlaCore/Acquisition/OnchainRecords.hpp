#pragma once

#include "Support/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla {

// The onchain feed as the backend sends it: read only, strings kept as sent, every classification the
// backend's. Optional members are absent when the key is missing or null.

struct OnchainToken {
    struct Metrics {
        std::optional<double> volumeRatio, flowProxy, compression, change, drawdown, ema12, ema26, rSquared,
            trendReturn, trendDays, maxDrawdown, netBuyRatio, positiveFlowShare, holderGrowth, buyerGrowth,
            liquidityGrowth, peerPercentile, peerCount, relativeToNative, flowSamples;
        friend bool operator==(const Metrics&, const Metrics&) = default;
    };

    struct Level {
        std::string label;
        double value = 0;
        friend bool operator==(const Level&, const Level&) = default;
    };

    // A chart formation; its identity in lists is its kind.
    struct Pattern {
        struct Point {
            double time = 0; // Unix seconds, the candles' axis
            double price = 0;
            std::optional<std::string> label;
            friend bool operator==(const Point&, const Point&) = default;
        };
        struct Boundary {
            std::string label;
            std::vector<Point> points;
            friend bool operator==(const Boundary&, const Boundary&) = default;
        };

        std::string kind;
        std::string direction;
        std::string status;
        std::int64_t quality = 0;
        std::vector<Point> anchors;
        std::vector<Boundary> boundaries;
        friend bool operator==(const Pattern&, const Pattern&) = default;
    };

    struct Analysis {
        std::string timeframe;
        std::string status;
        std::vector<std::string> signalNames; // "signals", a Qt keyword in C++
        Metrics metrics;
        std::vector<Level> levels;
        std::optional<std::string> stage;
        std::optional<bool> provisional;
        std::optional<std::vector<Pattern>> patterns;
        friend bool operator==(const Analysis&, const Analysis&) = default;
    };

    struct Risk {
        bool eligible = false;
        std::vector<std::string> blocked;
        std::vector<std::string> warnings;
        std::optional<double> ageHours, holders, top10, liquidityChange;
        std::optional<std::string> holderAsOf, previousObservedAt;
        std::string mintAuthority;
        std::string freezeAuthority;
        std::string honeypot;
        friend bool operator==(const Risk&, const Risk&) = default;
    };

    std::string id;
    std::string network;
    std::string address;
    std::string poolAddress;
    std::string name;
    std::string symbol;
    std::string dex;
    std::string createdAt;
    std::string observedAt;
    std::string valuationBasis;
    std::optional<double> price, liquidity, volume24h, valuation, change24h, marketCap;
    std::optional<std::string> marketCapSource, universeVersion, analyzedAt;
    std::int64_t buys = 0;
    std::int64_t sells = 0;
    bool stale = false;
    // Hourly candles, each meant as [Unix seconds, open, high, low, close, USD volume]; kept as sent.
    std::vector<std::vector<double>> candles;
    std::vector<Analysis> analyses;
    Risk risk;

    // The first analysis of that timeframe.
    const Analysis* analysis(std::string_view timeframe) const;
    // The backend's flag, or a snapshot more than six hours older than `now` (an unreadable time is very old).
    bool isStale(Date now) const;
    // One of the three chains, the current universe rules, a verified market cap from $250k to $50m.
    bool inMicrocapUniverse() const;
    // The pool's page on the pool explorer; none for another chain or a malformed pool address.
    std::optional<std::string> poolURL() const;

    friend bool operator==(const OnchainToken&, const OnchainToken&) = default;
};

struct OnchainReport {
    struct Coverage {
        std::optional<std::int64_t> catalogued, eligible, under5m, awaitingHistory;
        friend bool operator==(const Coverage&, const Coverage&) = default;
    };
    struct Network {
        std::string network;
        std::optional<std::string> updatedAt;
        std::optional<std::string> error;
        std::optional<Coverage> coverage;
        friend bool operator==(const Network&, const Network&) = default;
    };

    std::string servedAt;
    std::vector<Network> networks;
    // Distinct ids: of rows sharing an id only the first is kept.
    std::vector<OnchainToken> rows;

    friend bool operator==(const OnchainReport&, const OnchainReport&) = default;
};

inline constexpr const char* kPoolExplorerBase = "https://www.geckoterminal.com/";
// Nesting beyond this many arrays and objects is refused before the reply is parsed.
inline constexpr int kOnchainMaximumDepth = 32;

// An onchain time stamp: an internet date-time with or without fractional seconds; none when absent.
std::optional<Date> onchainDate(const std::optional<std::string>& text);

// The feed report and a token detail reply ({"row": token}). Any missing required key, null where a
// value is required, wrong JSON type (1.5 for an integer, 0 or 1 for a Boolean), malformed UTF-8 or
// nesting deeper than kOnchainMaximumDepth fails the whole reply with a DataError.
OnchainReport decodeOnchainReport(std::string_view bytes);
OnchainToken decodeOnchainDetail(std::string_view bytes);

} // namespace quorla
