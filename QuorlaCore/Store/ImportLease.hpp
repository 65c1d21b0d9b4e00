#pragma once

#include <filesystem>
#include <stdexcept>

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

private:
    int descriptor_ = -1;
};

} // namespace quorla
