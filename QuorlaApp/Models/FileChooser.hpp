#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanel {

// The open and save panels, implemented by the window and faked by tests.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // nameFilters like "Comma-separated text (*.csv)"; nothing when the user cancels.
    virtual std::optional<std::filesystem::path> chooseOpenFile(const std::string& message,
                                                                const std::vector<std::string>& nameFilters) = 0;
    virtual std::optional<std::filesystem::path> chooseSaveFile(const std::string& defaultName,
                                                                const std::vector<std::string>& nameFilters) = 0;
};

} // namespace orvanel
