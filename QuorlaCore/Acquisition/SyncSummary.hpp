#pragma once

#include <string>
#include <vector>

namespace quorla {

// Totals of one download run; downloaded + cached + errors adds up to the instruments of a finished run.
struct SyncSummary {
    int downloaded = 0;
    int cached = 0;
    // "<display symbol>: <description>" per failed instrument, in run order.
    std::vector<std::string> errors;
};

} // namespace quorla
