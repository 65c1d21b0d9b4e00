#include "Shell/SavedSetting.hpp"

#include "Models/FolderWriteProblem.hpp"

#include <QSettings>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvanel {
namespace {

// QSettings says only that it could not write the file: the reason is looked for in what it needed.
std::string whyNotWritten(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    if (const auto problem = folderWriteProblem(folder)) return ": its folder " + *problem;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return ": it cannot be written (" + std::generic_category().message(errno) + ")";
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0))
        return ": its folder cannot be written (" + std::generic_category().message(ENOSPC) + ")";
    return {};
}

} // namespace

std::optional<std::string> saveSetting(const QString& key, const QVariant& value) {
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    // A file whose earlier contents could not be read is written all the same.
    if (settings.status() != QSettings::AccessError) return std::nullopt;
    const std::filesystem::path file = settings.fileName().toStdString();
    return "Could not save settings in \u201c" + file.string() + "\u201d" + whyNotWritten(file) +
           ". The choice holds until Orvanel quits.";
}

} // namespace orvanel
