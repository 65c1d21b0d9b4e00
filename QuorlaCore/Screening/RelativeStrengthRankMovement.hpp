#pragma once

#include <optional>
#include <string>

namespace quorla {

// How far one asset moved in the relative-strength ranks since a comparison day.
struct RelativeStrengthRankMovement {
    int currentRank = 0;
    // Absent without a comparison table or when the asset is not in it.
    std::optional<int> previousRank;
    std::optional<std::string> comparisonDay;

    // Positive when the asset moved up (to a smaller rank number).
    std::optional<int> delta() const {
        if (!previousRank) return std::nullopt;
        return *previousRank - currentRank;
    }

    friend bool operator==(const RelativeStrengthRankMovement&, const RelativeStrengthRankMovement&) = default;
};

} // namespace quorla
