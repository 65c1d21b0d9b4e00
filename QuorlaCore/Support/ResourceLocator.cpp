/*
 * Locates the application's and the core's resource folders and reads JSON from them. Both
 * directory getters first check a process-wide override that ScopedOverride installs under a
 * mutex; without one they derive a root from the executable's folder. find asks the app directory
 * before the core one, so a name present in both resolves to the app copy.
 */
#include "Support/ResourceLocator.hpp"

#include <fstream>
#include <mutex>

namespace quorla {
namespace {

// Holds the app and core directories, in that order, while a ScopedOverride lives; empty
// otherwise.
std::mutex overrideMutex;
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> overrideDirectories;

// Resources live in "resources" beside the binaries' folder in the build tree,
// and in share/orvanel/resources under the install prefix.
std::filesystem::path resourceRoot() {
    const auto exeDir = ResourceLocator::executableDirectory();
    const auto installed = exeDir.parent_path() / "share" / "orvanel" / "resources";
    const auto built = exeDir.parent_path() / "resources";
    std::error_code error;
    // The build tree wins when its folder exists; the install path is returned unchecked, so a
    // missing install shows up as find returning nothing.
    if (std::filesystem::is_directory(built, error)) return built;
    return installed;
}

} // namespace

std::filesystem::path ResourceLocator::executableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // /proc/self/exe exists on Linux; when it cannot be read, the working directory is used
    // instead.
    return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ResourceLocator::appDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (overrideDirectories) return overrideDirectories->first;
    }
    return resourceRoot() / "app";
}

std::filesystem::path ResourceLocator::coreDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (overrideDirectories) return overrideDirectories->second;
    }
    return resourceRoot() / "core";
}

std::optional<std::filesystem::path> ResourceLocator::find(std::string_view fileName) {
    for (const auto& directory : {appDirectory(), coreDirectory()}) {
        // Only an overriding path can be empty; skipping it keeps the bare file name from
        // resolving against the working directory.
        if (directory.empty()) continue;
        const auto candidate = directory / std::string(fileName);
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::optional<Json> ResourceLocator::readJson(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    auto parsed = Json::parse(stream, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

ResourceLocator::ScopedOverride::ScopedOverride(std::filesystem::path appDirectory,
                                                std::filesystem::path coreDirectory) {
    std::lock_guard lock(overrideMutex);
    // Saving the previous override lets overrides nest, each destructor restoring what came
    // before, as long as they end in reverse order of creation.
    previous_ = overrideDirectories;
    overrideDirectories = std::make_pair(std::move(appDirectory), std::move(coreDirectory));
}

ResourceLocator::ScopedOverride::~ScopedOverride() {
    std::lock_guard lock(overrideMutex);
    overrideDirectories = previous_;
}

} // namespace quorla
