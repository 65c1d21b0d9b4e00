/*
 * Builds the shared inputs for the detail-view tests. It provides parsed dates, evenly spaced
 * daily closes and value ramps, and a ChartFixture that joins a synthetic asset with a pattern
 * result holding matches, an estimate and an agreement. Tests construct a ChartFixture and then
 * edit its asset or pattern. After changing the matches they call setAgreement again, so the
 * agreement is rebuilt from the edited matches.
 */
#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Screening/ScreenResult.hpp"
#include "Store/Asset.hpp"
#include "Store/Dates.hpp"

#include "App/TestApplication.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvanel::test {

// The text must parse, because the optional from Dates::parse is dereferenced without a check.
inline quorla::Date day(const char* text) { return *quorla::Dates::parse(text); }

// Daily closes from `first`, one a calendar day, rising gently from `start`.
inline std::vector<quorla::PriceBar> dailyBars(const char* first, int count, double start = 40, double step = 0.05) {
    std::vector<quorla::PriceBar> bars;
    // Counting in day numbers puts each bar exactly one calendar day after the last, weekends
    // included, so 366 bars from 2024-01-01 end on 2024-12-31.
    const auto from = quorla::Dates::dayNumber(day(first));
    for (int i = 0; i < count; ++i) {
        quorla::PriceBar bar;
        bar.date = quorla::Dates::fromDayNumber(from + i);
        bar.close = start + step * i;
        bars.push_back(bar);
    }
    return bars;
}

inline std::vector<double> ramp(std::size_t count, double from, double to) {
    std::vector<double> values;
    // Values run evenly from `from` to `to` inclusive. A count of one gives just `from`, which
    // keeps count - 1 from being a zero divisor, and a count of zero gives an empty vector. For
    // example, ramp(10, 1.0, 1.08) steps by 0.08 / 9.
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(count == 1 ? from : from + (to - from) * static_cast<double>(i) / static_cast<double>(count - 1));
    return values;
}

inline quorla::Match match(const std::string& symbol, int index, std::vector<double> history,
                           std::vector<double> forward) {
    // Each index gets its own window 400 days further on, so matches never overlap. The end is 182
    // days after the start, the future date is 91 days after the end, and the two scores move by
    // 0.05 per index.
    const auto start = quorla::Dates::fromDayNumber(10000 + index * 400);
    const auto end = quorla::Dates::fromDayNumber(10000 + index * 400 + 182);
    const auto future = quorla::Dates::fromDayNumber(10000 + index * 400 + 273);
    return quorla::Match(start, end, future, 0.9 - 0.05 * index, 0.1 + 0.05 * index, std::move(history),
                         std::move(forward), "Stocks:" + symbol, symbol, symbol + " Corp",
                         quorla::AssetClass::stocks, 1, std::nullopt);
}

// An asset of 366 daily closes through 2024-12-31 (last close 50.25), its five closest matches with
// weights falling from 0.4 and a peer-path estimate with a band.
struct ChartFixture {
    quorla::Asset asset;
    quorla::PatternResult pattern;

    explicit ChartFixture(std::size_t matchCount = 5) {
        // With start 32 and step 0.05, the last of 366 closes is 32 + 0.05 * 365 = 50.25.
        asset = quorla::Asset("TEST", "Test Holdings", quorla::AssetClass::stocks, "USD",
                              dailyBars("2024-01-01", 366, 32, 0.05), "Yahoo Finance", "Split-adjusted close", false);
        pattern.queryStart = day("2024-07-01");
        pattern.observedPath = ramp(49, 1.0, 1.25);
        pattern.usesClosestMatches = true;
        pattern.lookbackMonths = 6;
        pattern.eligibleWindows = 1234;
        const char* symbols[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
        std::vector<double> weights;
        for (std::size_t i = 0; i < matchCount; ++i) {
            // Past five matches the symbols become "M5", "M6" and so on, and the drift repeats
            // every five.
            const std::string symbol = i < 5 ? symbols[i] : "M" + std::to_string(i);
            const double drift = 0.9 + 0.05 * static_cast<double>(i % 5);
            pattern.matches.push_back(match(symbol, static_cast<int>(i), ramp(49, 0.8 + 0.02 * i, 1.0),
                                            ramp(10, 1.0, drift + 0.1)));
            // Raw weights count down from matchCount, so five matches get 5, 4, 3, 2 and 1 out of
            // 15, which the tests read as 33%, 27%, 20%, 13% and 7%.
            weights.push_back(static_cast<double>(matchCount - i));
        }
        quorla::PatternEstimate estimate;
        estimate.path = ramp(10, 1.0, 1.08);
        estimate.unshrunkPath = estimate.path;
        // Each peer path ends 0.01 above the last forward value of its match.
        for (const auto& m : pattern.matches) estimate.peerPaths.push_back(ramp(10, 1.0, m.forwardPath.back() + 0.01));
        estimate.lowerPath = ramp(10, 1.0, 0.92);
        estimate.upperPath = ramp(10, 1.0, 1.22);
        pattern.estimate = estimate;
        setAgreement(weights);
    }

    void setAgreement(const std::vector<double>& weights) {
        // The agreement is rebuilt from the current matches, so this must run after any edit to
        // pattern.matches.
        pattern.agreement = quorla::PatternAgreement(pattern.matches, weights, 5, true, false);
    }
};

} // namespace orvanel::test
