#pragma once

#include "Screening/ConfluenceInput.hpp"
#include "Screening/ConfluenceResult.hpp"
#include "Screening/ConfluenceSettings.hpp"

#include <string_view>

namespace quorla::SignalConfluence {

inline constexpr std::string_view version = "confluence-1";

// Judges the four sources of one asset on their own and combines their stances.
ConfluenceResult evaluate(const ConfluenceInput& input, const ConfluenceSettings& settings);

// Order of the confluence list: more active sources, then more directional ones, then the id.
bool precedes(const ConfluenceResult& a, const ConfluenceResult& b);

} // namespace quorla::SignalConfluence
