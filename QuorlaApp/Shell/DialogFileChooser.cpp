/*
 * Wraps QFileDialog's static open and save panels. Both open in startFolder and hand their answer
 * to remembered, which turns a cancel into nullopt and stores the chosen file's folder for the
 * next panel.
 */
#include "Shell/DialogFileChooser.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace orvanel {
namespace {

// Example: {"CSV (*.csv)", "All (*)"} becomes "CSV (*.csv);;All (*)". An empty list gives an empty
// string, so the panel applies no filter.
QString filterText(const std::vector<std::string>& nameFilters) {
    QStringList filters;
    for (const auto& filter : nameFilters) filters << QString::fromStdString(filter);
    return filters.join(";;");
}

} // namespace

QString DialogFileChooser::startFolder() const {
    // The folder is checked again at each use, so a folder that has since been removed falls back
    // to home.
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
    return QDir::homePath();
}

std::optional<std::filesystem::path> DialogFileChooser::remembered(const QString& file) {
    // QFileDialog returns an empty string when the user cancels, and the remembered folder is then
    // kept.
    if (file.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(file).absolutePath();
    return std::filesystem::path(file.toStdString());
}

std::optional<std::filesystem::path> DialogFileChooser::chooseOpenFile(const std::string& message,
                                                                       const std::vector<std::string>& nameFilters) {
    return remembered(
        QFileDialog::getOpenFileName(window_, QString::fromStdString(message), startFolder(), filterText(nameFilters)));
}

std::optional<std::filesystem::path> DialogFileChooser::chooseSaveFile(const std::string& defaultName,
                                                                       const std::vector<std::string>& nameFilters) {
    return remembered(QFileDialog::getSaveFileName(
        window_, {}, QDir(startFolder()).filePath(QString::fromStdString(defaultName)), filterText(nameFilters)));
}

} // namespace orvanel
