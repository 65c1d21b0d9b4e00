#pragma once

#include "Forecasting/PatternResult.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvanel {

// The agreement weights of the ranked matches. The agreement keeps only analogs with a usable outcome,
// so its weights are found by match id, not by position in the ranked list.
class MatchWeights {
public:
    explicit MatchWeights(const quorla::PatternResult& pattern);

    // The normalised weight of the match at this position; none when the agreement did not keep it.
    std::optional<double> weight(std::size_t position) const;
    // The weight relative to the first kept analog's: 1 for every match when the agreement carries no
    // weights, 0 for a match it did not keep.
    double relative(std::size_t position) const;

private:
    std::vector<std::optional<double>> weights_;
    std::optional<double> first_;
};

} // namespace orvanel
