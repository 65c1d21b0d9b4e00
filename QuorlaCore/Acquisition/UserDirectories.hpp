#pragma once

#include <filesystem>

namespace quorla::UserDirectories {

// $HOME, else the password database's entry for the current user.
std::filesystem::path home();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::filesystem::path configHome();

} // namespace quorla::UserDirectories
