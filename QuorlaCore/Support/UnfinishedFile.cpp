#include "Support/UnfinishedFile.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace quorla {
namespace {

// A slot is taken and filled before a handler may read it, and a handler claims it before reading, so
// neither side ever reads a name the other is writing.
enum SlotState : int { freeSlot, filling, kept, removing };

struct Slot {
    std::atomic<int> state{freeSlot};
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");

// A backup keeps its copy and the database engine's three companions of it; backups of one store run one at a time.
Slot slots[32];

} // namespace

UnfinishedFile::UnfinishedFile(const std::filesystem::path& path) : slot_(-1) {
    const auto& name = path.native();
    if (name.size() >= PATH_MAX) throw std::length_error("File name too long: " + name);
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        int expected = freeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, filling)) continue;
        std::memcpy(slots[i].path, name.c_str(), name.size() + 1);
        slots[i].state.store(kept);
        slot_ = i;
        return;
    }
    throw std::length_error("Too many unfinished files at once: " + name);
}

UnfinishedFile::UnfinishedFile(UnfinishedFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

UnfinishedFile::~UnfinishedFile() {
    if (slot_ < 0) return;
    // A handler that claimed the slot is ending the process: the slot is never taken again.
    int expected = kept;
    slots[slot_].state.compare_exchange_strong(expected, freeSlot);
}

void UnfinishedFile::removeAll() noexcept {
    const int saved = errno;
    for (auto& slot : slots) {
        int expected = kept;
        if (slot.state.compare_exchange_strong(expected, removing)) ::unlink(slot.path);
    }
    errno = saved;
}

} // namespace quorla
