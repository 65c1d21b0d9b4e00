/*
 * Maps the agreement's weights, which follow its own list of kept analogs, onto the pattern's
 * ranked matches by id. relative divides by the first kept weight.
 */
#include "Detail/MatchWeights.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace orvanel {

MatchWeights::MatchWeights(const quorla::PatternResult& pattern) {
    const auto& kept = pattern.agreement.matches();
    const auto& weights = pattern.agreement.weights();
    std::unordered_map<std::string, double> byID;
    // Pairing stops at the shorter of the two lists, and emplace keeps the first weight for a
    // repeated id.
    for (std::size_t j = 0; j < kept.size() && j < weights.size(); ++j) byID.emplace(kept[j].id(), weights[j]);
    if (!weights.empty()) first_ = weights.front();
    weights_.reserve(pattern.matches.size());
    for (const auto& match : pattern.matches) {
        const auto found = byID.find(match.id());
        weights_.push_back(found == byID.end() ? std::nullopt : std::optional<double>(found->second));
    }
}

std::optional<double> MatchWeights::weight(std::size_t position) const {
    return position < weights_.size() ? weights_[position] : std::nullopt;
}

double MatchWeights::relative(std::size_t position) const {
    if (!first_) return 1;
    // The 1e-12 floor avoids dividing by zero. For example, weight 0.2 against a first weight of
    // 0.4 gives 0.5.
    return weight(position).value_or(0) / std::max(*first_, 1e-12);
}

} // namespace orvanel
