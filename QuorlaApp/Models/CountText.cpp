/*
 * Writes a count and a word: the singular only for one.
 */
#include "Models/CountText.hpp"

namespace orvanel {

std::string countText(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

} // namespace orvanel
