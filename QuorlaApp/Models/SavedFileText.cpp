/*
 * Builds the status line from the action and only the last component of the path.
 */
#include "Models/SavedFileText.hpp"

namespace orvanel {

std::string savedFileText(std::string_view action, const std::filesystem::path& file) {
    return std::string(action) + " as \u201c" + file.filename().string() + "\u201d";
}

} // namespace orvanel
