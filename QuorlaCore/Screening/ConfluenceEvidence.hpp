/*
 * Declares one confluence source's verdict and its JSON conversions.
 */
#pragma once

#include "Screening/ConfluenceStance.hpp"
#include "Support/Json.hpp"

#include <string>

namespace quorla {

// The verdict of one confluence source; identified by its source name.
struct ConfluenceEvidence {
    std::string source;
    // Defaults to unavailable, so evidence that was never filled in is not counted as active.
    ConfluenceStance stance = ConfluenceStance::unavailable;
    std::string detail;

    const std::string& id() const { return source; }
    // Inactive and unavailable sources are the only ones left out.
    bool active() const {
        return stance == ConfluenceStance::bullish || stance == ConfluenceStance::bearish ||
               stance == ConfluenceStance::neutral || stance == ConfluenceStance::mixed;
    }
};

void to_json(Json& json, const ConfluenceEvidence& evidence);
void from_json(const Json& json, ConfluenceEvidence& evidence);

} // namespace quorla
