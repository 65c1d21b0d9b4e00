#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace quorla {

// Thrown when another holder (this process or another) has the import lock of a database.
class ImportLeaseError : public std::runtime_error {
public:
    ImportLeaseError();
};

// Exclusive cross-process right to import into one history database, held for the object's life.
// The lock is advisory (flock) on "<database>.import-lock", so a crashed holder never leaves it stale.
class ImportLease {
public:
    explicit ImportLease(const std::filesystem::path& database);
    ~ImportLease();

    ImportLease(ImportLease&& other) noexcept;
    ImportLease(const ImportLease&) = delete;
    ImportLease& operator=(const ImportLease&) = delete;
    ImportLease& operator=(ImportLease&&) = delete;

    static std::filesystem::path lockFilePath(const std::filesystem::path& database);
    // The system's reason the lock file cannot be opened or created, or nothing when it can.
    static std::optional<std::string> openFailure(const std::filesystem::path& database);

private:
    int descriptor_ = -1;
};

} // namespace quorla
