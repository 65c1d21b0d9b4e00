#pragma once

#include "Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quorla {

// Finds the shipped JSON resources: the application's own resources first, then the core's.
// The first copy found is the one to read; a copy that cannot be decoded is not replaced.
class ResourceLocator {
public:
    static std::filesystem::path appDirectory();
    static std::filesystem::path coreDirectory();

    // The first existing file of that name in the app directory, then the core directory.
    static std::optional<std::filesystem::path> find(std::string_view fileName);

    // The parsed file, or nothing when it cannot be read or parsed.
    static std::optional<Json> readJson(const std::filesystem::path& file);

    // Lets tests point the lookup elsewhere for the lifetime of the object.
    class ScopedOverride {
    public:
        ScopedOverride(std::filesystem::path appDirectory, std::filesystem::path coreDirectory);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::optional<std::pair<std::filesystem::path, std::filesystem::path>> previous_;
    };

    // The folder of the running executable.
    static std::filesystem::path executableDirectory();
};

} // namespace quorla
