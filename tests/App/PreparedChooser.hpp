#pragma once

#include "Models/FileChooser.hpp"

namespace orvanel::test {

// The panels answered with prepared files; an unprepared save panel is cancelled. Notes the name the
// save panel proposed.
class PreparedChooser : public FileChooser {
public:
    std::optional<std::filesystem::path> next;
    std::optional<std::filesystem::path> nextSave;
    std::string proposedName;
    std::optional<std::filesystem::path> chooseOpenFile(const std::string&, const std::vector<std::string>&) override {
        return next;
    }
    std::optional<std::filesystem::path> chooseSaveFile(const std::string& defaultName,
                                                        const std::vector<std::string>&) override {
        proposedName = defaultName;
        return nextSave;
    }
};

} // namespace orvanel::test
