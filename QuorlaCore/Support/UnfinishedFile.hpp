#pragma once

#include <filesystem>

namespace quorla {

// A file being written that is of no use unless it is finished (a copy under a hidden name, renamed into place
// once complete). While an UnfinishedFile lives, a signal handler that ends the process at once removes the
// file first through removeAll: the names are kept where a handler reaches them without allocating or locking.
class UnfinishedFile {
public:
    // Throws std::length_error for a path no system call takes, and when too many files are kept at once.
    explicit UnfinishedFile(const std::filesystem::path& path);
    ~UnfinishedFile();
    UnfinishedFile(UnfinishedFile&& other) noexcept;
    UnfinishedFile& operator=(UnfinishedFile&&) = delete;
    UnfinishedFile(const UnfinishedFile&) = delete;

    // Removes every file kept now and keeps none from then on; async-signal-safe.
    static void removeAll() noexcept;

private:
    int slot_;
};

} // namespace quorla
