/*
 * Creates the folder when it is missing, then reports as text why entries cannot be added to it.
 */
#include "Models/FolderWriteProblem.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {

std::optional<std::string> folderWriteProblem(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot be created (" + error.message() + ")";
    // Checks write and search permission against the effective user and group IDs.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "cannot be written (" + std::generic_category().message(errno) + ")";
    return std::nullopt;
}

} // namespace orvanel
