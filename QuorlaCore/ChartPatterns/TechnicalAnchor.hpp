#pragma once

#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <string>

namespace quorla {

// One labelled point of a formation, in price terms; points of a drawn line carry an empty label.
struct TechnicalAnchor {
    Date date;
    double price = 0;
    std::string label;

    friend bool operator==(const TechnicalAnchor&, const TechnicalAnchor&) = default;
};

void to_json(Json& json, const TechnicalAnchor& anchor);
void from_json(const Json& json, TechnicalAnchor& anchor);

} // namespace quorla
