#pragma once

#include "Models/FileChooser.hpp"

namespace orvanel::test {

// The open panel answered with a prepared file; the save panel is always cancelled.
class PreparedChooser : public FileChooser {
public:
    std::optional<std::filesystem::path> next;
    std::optional<std::filesystem::path> chooseOpenFile(const std::string&, const std::vector<std::string>&) override {
        return next;
    }
    std::optional<std::filesystem::path> chooseSaveFile(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
};

} // namespace orvanel::test
