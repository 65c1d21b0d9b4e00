#pragma once

#include "ChartPatterns/TechnicalDirection.hpp"
#include "ChartPatterns/TechnicalPatternKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The scanner's private records: what the detectors hand to resolution. Everything lives in log-close space
// over bar indices of the scanned window.
namespace quorla::ChartPatternScanner::detail {

// A confirmed swing point.
struct Pivot {
    std::int64_t i = 0;
    double y = 0;
    bool high = false;

    friend bool operator==(const Pivot&, const Pivot&) = default;
};

// A straight line of log price over bar index.
struct Line {
    double slope = 0;
    double intercept = 0;

    double at(std::int64_t x) const { return intercept + slope * static_cast<double>(x); }
};

// An extra line drawn with a formation, from bar `start` to bar `end` inclusive.
struct Guide {
    Line line;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string label;
};

// One formation as a detector found it, before the bars after it are looked at.
struct Candidate {
    TechnicalPatternKind kind = TechnicalPatternKind::doubleTop;
    std::vector<Pivot> pivots;
    std::vector<std::string> labels;
    Line upper;
    Line lower;
    // Bar at which the formation is complete and could first be known.
    std::int64_t ready = 0;
    double quality = 0;
    // Reversal formations; selects the default boundary labels.
    bool neckline = false;
    // Breakout buffer in log units.
    double buffer = 0;
    std::optional<Pivot> pole;
    // Absent means the kind's bias.
    std::optional<TechnicalDirection> direction;
    std::optional<std::string> upperLabel;
    std::optional<std::string> lowerLabel;
    std::vector<Guide> guides;
    // After confirmation a close beyond the opposite boundary fails the formation.
    bool protectInvalidation = false;
    // Confirmed at `ready` without waiting for a breakout.
    bool confirmsAtCompletion = false;
};

} // namespace quorla::ChartPatternScanner::detail
