#pragma once

#include "Forecasting/PatternResult.hpp"

namespace orvanel {

// Which method produced a pattern result; it decides the detail texts.
enum class PatternVariant { closest, strict, weighted };

PatternVariant patternVariant(const quorla::PatternResult& pattern);

} // namespace orvanel
