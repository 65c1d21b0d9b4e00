#pragma once

#include "Models/FileChooser.hpp"

class QWidget;

namespace orvanel {

// The open and save panels of the desktop, over a window.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<std::filesystem::path> chooseOpenFile(const std::string& message,
                                                        const std::vector<std::string>& nameFilters) override;
    std::optional<std::filesystem::path> chooseSaveFile(const std::string& defaultName,
                                                        const std::vector<std::string>& nameFilters) override;

private:
    QWidget* window_;
};

} // namespace orvanel
