/*
 * Picks the variant: closest matches take precedence over the strict policy; otherwise the result
 * is strict or weighted.
 */
#include "Detail/PatternVariant.hpp"

namespace orvanel {

PatternVariant patternVariant(const quorla::PatternResult& pattern) {
    if (pattern.usesClosestMatches) return PatternVariant::closest;
    return pattern.strictPolicy ? PatternVariant::strict : PatternVariant::weighted;
}

} // namespace orvanel
