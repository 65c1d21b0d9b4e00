#include "Shell/DialogFileChooser.hpp"

#include <QFileDialog>
#include <QStringList>

namespace orvanel {
namespace {

QString filterText(const std::vector<std::string>& nameFilters) {
    QStringList filters;
    for (const auto& filter : nameFilters) filters << QString::fromStdString(filter);
    return filters.join(";;");
}

std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

} // namespace

std::optional<std::filesystem::path> DialogFileChooser::chooseOpenFile(const std::string& message,
                                                                       const std::vector<std::string>& nameFilters) {
    return chosen(QFileDialog::getOpenFileName(window_, QString::fromStdString(message), {}, filterText(nameFilters)));
}

std::optional<std::filesystem::path> DialogFileChooser::chooseSaveFile(const std::string& defaultName,
                                                                       const std::vector<std::string>& nameFilters) {
    return chosen(
        QFileDialog::getSaveFileName(window_, {}, QString::fromStdString(defaultName), filterText(nameFilters)));
}

} // namespace orvanel
