#pragma once

#include "Store/PriceBar.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quorla::CSVHistory {

struct Parsed {
    std::vector<PriceBar> bars; // date and close only, ascending
    bool adjusted = false;      // the close column was an adjusted-close column
};

// One asset's daily history from the text of a comma-separated file with a date and a close column.
// `now` decides which days lie in the future. Throws DataError with the user-facing reason.
Parsed parse(std::string_view text, Date now = Date::now());

// Records and fields, with quoting; a quoted field may hold commas and line breaks.
// Throws DataError for an unterminated quoted field.
std::vector<std::vector<std::string>> tokenize(std::string_view text);

} // namespace quorla::CSVHistory
