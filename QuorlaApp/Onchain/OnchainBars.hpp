#pragma once

#include "Widgets/Palette.hpp"

#include "Acquisition/OnchainRecords.hpp"

#include <string>
#include <vector>

namespace orvanel {

// The candles a chart may draw: exactly six finite numbers with a positive close, in feed order. For
// hours = 1 that is the result; otherwise UTC 4-hour bars [start, open, high, low, close, volume], each
// made from exactly the four hourly candles of its window, in window order.
std::vector<std::vector<double>> onchainBars(const std::vector<std::vector<double>>& candles, int hours);

// The formation to overlay: none for "none" or no formations; else the one of that kind, else the first
// live bullish one, else the first live one, else the first.
const quorla::OnchainToken::Pattern* onchainPattern(const quorla::OnchainToken::Analysis* analysis,
                                                    const std::string& choice);

// Bearish formations in down, undecided ones in the system blue, the rest (and none) in mint.
AdaptiveColor onchainFormationColor(const quorla::OnchainToken::Pattern* pattern);

} // namespace orvanel
