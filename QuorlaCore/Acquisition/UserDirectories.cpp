/*
 * Resolves the user's home, data and config directories from the environment, following the XDG
 * base directory rule that only absolute values count.
 */
#include "Acquisition/UserDirectories.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quorla::UserDirectories {

namespace {

// The base directory rules ignore relative values.
std::filesystem::path fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty or relative value is ignored: XDG_CONFIG_HOME=cfg, for example, falls back to
    // home()/".config".
    if (value && *value == '/') return value;
    return home() / fallback;
}

} // namespace

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value) return value;
    if (const auto* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    // The root directory is the last resort when neither HOME nor the password entry gives a
    // directory.
    return "/";
}

std::filesystem::path dataHome() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path configHome() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }

} // namespace quorla::UserDirectories
