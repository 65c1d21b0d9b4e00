#pragma once

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla {

// What a caller checks of the places a write opened, before anything is written into them or renamed; each
// throws to refuse. What was opened is what is written: whatever a name leads to by then does not count.
struct OpenedChecks {
    // A file written into directly (a device, FIFO or descriptor), open as `fd`.
    std::function<void(const std::filesystem::path& file, int fd)> writtenInto;
    // The folder a file is renamed into, open as `folder`; called for every file of a call before the first rename.
    std::function<void(const std::filesystem::path& file, int folder)> renamedInto;
};

// Replaces `file` with `contents` through a temporary file in the same folder renamed into place,
// so a reader in another process sees either the old or the new complete file. The folder must exist.
// The new file keeps the owner and mode of the regular file it replaces; with `permissions`, it has
// exactly those before it appears under its name. A device, FIFO or socket in the file's place (links
// followed), or a descriptor of this process (/dev/stdout, /dev/fd/3), is written into directly instead:
// what is opened must be what was looked at (a name switched in between is refused before anything is
// written), and a regular file behind a descriptor ends where the contents end, as the shell's `>` leaves it
// (one opened to append, as by `>>`, keeps all it held).
// Leftover temporaries of `file` whose writer is gone are removed first; a writer keeps the lock on its own
// temporary until the rename, so that writers of one file at once never take each other's. Failures throw
// std::filesystem::filesystem_error and leave the previous file intact.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::optional<std::filesystem::perms> permissions = std::nullopt,
                         const OpenedChecks& checks = {});

struct FileContents {
    std::filesystem::path file;
    std::string_view contents;
};

// Replaces several files as writeFileAtomically does, as a set: every temporary is written out before
// the first is renamed, so a failure to write any of them replaces none, and the renames happen under an
// flock on their folders, so that the files on disk all come from one of several sets written at once.
// A folder another process keeps locked for longer than a few seconds fails the call, naming the folder.
void writeFilesAtomically(std::initializer_list<FileContents> files, const OpenedChecks& checks = {});

// Copies `from` to `to` the same way: a temporary file in the destination's folder, written out to the
// disk, then renamed over `to`. An interrupted copy never leaves a partial file under the name `to`.
void copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `from` the name `to` unless something has that name already; false when it has. Where the file system
// cannot refuse in the rename itself (no rename flags, no hard links) the name is looked at first, so callers
// hold a lock under which nothing else names `to`. Failures throw std::filesystem::filesystem_error.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that replacements of `file` left beside it when they were killed; one
// that a writer still holds (writers keep an flock on their temporary) stays.
void removeStaleTemporaries(const std::filesystem::path& file);

// The names `file` passes through as its links are followed: `file` first, then each link's target;
// nothing when a link cannot be read.
std::optional<std::vector<std::filesystem::path>> linkChain(std::filesystem::path file);

// The descriptor of this process that `file` names through its links (/dev/stdout, /dev/fd/3), also one
// that is not open; nothing for any other file.
std::optional<int> ownDescriptor(const std::filesystem::path& file);

// The descriptor `file` names, as ownDescriptor, when it is not open: a file the process opens later may take
// its number, so an output named so is refused before anything is opened.
std::optional<int> closedOwnDescriptor(const std::filesystem::path& file);

// Makes a system call (one that returns -1 with errno set when it fails) again while a signal interrupts it, at
// most a hundred times in a row, since signals that never stop coming must not keep it going; its last result.
template <class Call>
auto retryingInterruptions(Call call) {
    for (int tries = 1;; ++tries) {
        const auto result = call();
        if (result != -1 || errno != EINTR || tries == 100) return result;
    }
}

// Writes all of `size` bytes to `fd`, going on after a short write or an interrupting signal; 0, or the error
// that stopped it.
int writeAll(int fd, const char* data, std::size_t size);

// Takes an exclusive flock on `fd` unless another holds one. Returns 0 once it holds it, EWOULDBLOCK when another
// holds it, or the error that stops it from locking at all (ENOLCK where the file system refuses locks: no other
// process can hold one there either, so a caller goes on unguarded, as the only one). An interrupted call is
// tried again.
int lockIfFree(int fd);

// Takes an exclusive flock on `fd` as lockIfFree does, waiting at most `limit`: another process may hold one for
// as long as it likes.
int lockWithin(int fd, std::chrono::steady_clock::duration limit);

// Takes the lock that marks `path`, just created and open as `fd`, as in use for as long as `fd` stays
// open; false when another process removed it as abandoned first, so that the caller makes a new one. Where the
// file system refuses locks, `path` goes unguarded: true while it still names `fd`. Only a clean-up about to
// remove it can hold a name just made, so the lock is waited for; a caller that has tried the lock itself checks
// stillNamed alone, since a second try after a refusal could wait on a holder without end.
bool holdsAsItsOwn(int fd, const std::filesystem::path& path);

// Whether `path` still names the file or folder open as `fd`: a clean-up that took it for abandoned has removed it.
bool stillNamed(int fd, const std::filesystem::path& path);

// Removes `path` (a file, or a folder with its contents) unless a live process holds it as its own;
// returns whether it did.
bool removeIfAbandoned(const std::filesystem::path& path);

// Removes this user's folders in `parent` that mkdtemp made from `prefix` followed by "XXXXXX" and that no live
// process holds as its own. Where the file system refuses locks a live one cannot be told from an abandoned one,
// so all stay.
void removeAbandonedFolders(const std::filesystem::path& parent, std::string_view prefix);

// Whether a writer at work may still hold `file` through an flock: also where the file system refuses locks,
// since a live writer cannot be told from a killed one there.
bool mayBeHeldByAWriter(const std::filesystem::path& file);

// The whole file; a missing or unreadable file throws std::filesystem::filesystem_error, and so does one
// longer than `maximumBytes` (an endless one too), of which at most one byte more is read.
std::string readWholeFile(const std::filesystem::path& file, std::optional<std::size_t> maximumBytes = std::nullopt);

} // namespace quorla
