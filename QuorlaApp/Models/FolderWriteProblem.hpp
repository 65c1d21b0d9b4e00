#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvanel {

// Why new files cannot be made in `folder`, which is created first when it is missing: "cannot be created
// (<system reason>)" or "cannot be written (<system reason>)"; nothing when they can.
std::optional<std::string> folderWriteProblem(const std::filesystem::path& folder);

} // namespace orvanel
