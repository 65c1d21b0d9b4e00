#pragma once

#include "Models/FileChooser.hpp"

#include <QString>

class QWidget;

namespace orvanel {

// The open and save panels of the desktop, over a window. They open in the folder last used, or in the
// user's home at first, never in the process's working folder.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<std::filesystem::path> chooseOpenFile(const std::string& message,
                                                        const std::vector<std::string>& nameFilters) override;
    std::optional<std::filesystem::path> chooseSaveFile(const std::string& defaultName,
                                                        const std::vector<std::string>& nameFilters) override;

    // Where the next panel opens.
    QString startFolder() const;

private:
    std::optional<std::filesystem::path> remembered(const QString& file);

    QWidget* window_;
    QString lastFolder_;
};

} // namespace orvanel
