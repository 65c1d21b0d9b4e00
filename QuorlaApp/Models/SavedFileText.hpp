#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanel {

// What an action that wrote a file says: the action and the file's name, as in Chart saved as “chart.png”.
// The full path belongs in the line's tooltip.
std::string savedFileText(std::string_view action, const std::filesystem::path& file);

} // namespace orvanel
