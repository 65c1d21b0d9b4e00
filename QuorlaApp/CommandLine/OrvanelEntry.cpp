/*
 * Sends the command line to a headless mode or to the application, and guards the files a mode
 * writes. run tries the alert diagnostics first, then the first implemented mode flag, and
 * otherwise starts the application; any exception becomes one line on standard error and status 1.
 * Before a mode opens anything, requireOutputsApartFromInputs compares each output, with links
 * followed, against the input options, the databases and their journals, and the data folders, and
 * returns an Outputs that records the descriptors open at that moment. Its write and writeTogether
 * check each file again against descriptors opened since, and pass openedChecks to the atomic
 * writers so the opened file and the folder it lands in are checked as well.
 */
#include "CommandLine/OrvanelEntry.hpp"

#include "Models/AppModel.hpp"
#include "Models/Background.hpp"

#include "Store/DataError.hpp"
#include "Store/ImportLease.hpp"
#include "Support/AtomicFile.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::OrvanelEntry {

std::optional<std::string> value(const Arguments& arguments, std::string_view name) {
    const auto match = std::find(arguments.begin(), arguments.end(), name);
    // Only the first match counts: {"prog", "--database", "a", "--database", "b"} gives "a", and
    // {"prog", "--database"} gives nothing.
    if (match == arguments.end() || std::next(match) == arguments.end()) return std::nullopt;
    return *std::next(match);
}

std::optional<std::string> outputAfter(const Arguments& arguments, std::string_view flag) {
    auto output = value(arguments, flag);
    // For {"prog", "--render-screen-preview", "--database", "h.sqlite"} the value after the mode
    // flag is "--database", so the mode gets no output and fails with its own message.
    if (output && output->starts_with("--")) return std::nullopt;
    return output;
}

bool present(const Arguments& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<std::string_view> selectedMode(const Arguments& arguments, const Modes& modes) {
    // When several mode flags are given, the order of kModeFlags decides. A flag this build does
    // not implement is passed over even if present, so the next one is tried.
    for (const auto flag : kModeFlags)
        if (modes.byFlag.contains(flag) && present(arguments, flag))
            return flag;
    return std::nullopt;
}

int run(const Arguments& arguments, const Modes& modes, const std::function<int()>& startApplication) {
    try {
        // A status from the diagnostics ends the run there; nothing falls through to the modes.
        if (modes.alertDiagnostics)
            if (const auto status = modes.alertDiagnostics(arguments)) return *status;
        const auto flag = selectedMode(arguments, modes);
        // Exceptions from the application start are caught by the same handler below.
        if (!flag) return startApplication();
        // at cannot miss here, because selectedMode only returns flags that byFlag contains.
        modes.byFlag.at(*flag)(arguments, outputAfter(arguments, *flag));
        return 0;
    } catch (...) {
        // Every failure, whether a mode's, the diagnostics' or the application's, ends as one line
        // on standard error and status 1.
        std::cerr << describe(std::current_exception()) << '\n';
        return 1;
    }
}

namespace {

namespace fs = std::filesystem;

// Where `path` leads once every link is followed, also a link to what does not exist yet; nothing when
// that cannot be told.
std::optional<fs::path> destination(const fs::path& path) {
    const auto names = quorla::linkChain(path);
    // The last name of the chain is where the links end; weakly_canonical then resolves what
    // exists of it and normalises the rest, which may not exist yet.
    if (!names) return std::nullopt;
    std::error_code error;
    auto resolved = fs::weakly_canonical(names->back(), error);
    if (error) return std::nullopt;
    return resolved;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    const auto inside = path.lexically_relative(folder);
    // This is a purely lexical test, so both paths must already be resolved. With folder /tmp,
    // /tmp/a/b gives "a/b" (inside), /tmp gives "." (not inside), and /tmpx gives "../tmpx" (not
    // inside). An empty result, where the two cannot be related, also counts as outside.
    return !inside.empty() && inside != "." && *inside.begin() != "..";
}

// Whether every file and folder inside `folder` stays inside it once links are followed; the modes
// open and create their files there. A file with a second name may have it anywhere on its file system.
bool keepsWithin(const fs::path& folder) {
    std::error_code error;
    // A folder that does not exist yet holds nothing that could lead out.
    if (!fs::exists(folder, error)) return true;
    // The iterator does not enter linked folders, so a link to a folder is judged by where it
    // leads rather than walked. An iteration error ends the loop, and the result is then false.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const auto leadsTo = destination(entry->path());
        if (!leadsTo || !isInside(*leadsTo, folder)) return false;
        // symlink_status does not follow links, so only real regular files are counted. Such a
        // file with more than one name could be reached from outside the folder.
        if (fs::is_regular_file(entry->symlink_status(error)) && entry->hard_link_count(error) > 1) return false;
    }
    return !error;
}

// `folder` once links are followed, without a trailing separator, so that what is inside it compares.
std::optional<fs::path> folderPlace(const fs::path& folder) {
    auto place = destination(folder);
    // A resolved path may end in a separator, as "/tmp/d/". Dropping it gives "/tmp/d", so
    // lexically_relative does not see an empty last part.
    if (place && !place->has_filename()) place = place->parent_path();
    return place;
}

// The same file, or, for one that does not exist yet, the same place once links are followed.
bool sameFile(const fs::path& output, const fs::path& input) {
    std::error_code error;
    // equivalent also catches hard links. It fails for a file that does not exist yet, which then
    // falls back to comparing where both names lead.
    if (fs::equivalent(output, input, error)) return true;
    const auto a = destination(output), b = destination(input);
    return a && b && *a == *b;
}

// The files SQLite keeps beside a database, at its name and, since it follows links, at its target's.
std::vector<fs::path> journals(const fs::path& database) {
    std::vector<fs::path> names;
    // For h.sqlite linked to /data/real.sqlite this yields six names, h.sqlite-wal, -shm and
    // -journal and the same three for /data/real.sqlite. When the destination cannot be told, only
    // the first three are yielded.
    for (const auto& place : {std::optional(database), destination(database)})
        if (place)
            for (const char* suffix : {"-wal", "-shm", "-journal"}) names.push_back(place->string() + suffix);
    return names;
}

// The device and inode of `folder` and of every folder above it, up through "..", which follows the mounts
// the folder was reached through, to the root, its own parent.
std::vector<std::pair<dev_t, ino_t>> folderAndParents(int folder) {
    std::vector<std::pair<dev_t, ino_t>> chain;
    // The descriptor is duplicated so the loop can close what it walks without closing the
    // caller's folder.
    int current = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    while (current >= 0 && ::fstat(current, &status) == 0 &&
           (chain.empty() || chain.back() != std::pair(status.st_dev, status.st_ino))) {
        chain.emplace_back(status.st_dev, status.st_ino);
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = parent;
    }
    if (current >= 0) ::close(current);
    return chain;
}

[[noreturn]] void refuse(const std::string& output, const std::string& what, const fs::path& input) {
    throw quorla::DataError::invalid("The output file \u201c" + output + "\u201d is " + what + " \u201c" +
                                     input.string() + "\u201d.");
}

} // namespace

bool isIsolatedDataDirectory(const char* variable) {
    if (!variable) return false;
    const std::string_view text(variable);
    // A path outside /tmp, or a relative one, is rejected before anything on disk is looked at.
    if (!text.starts_with("/tmp/")) return false;
    const fs::path path(text);
    // With ".." forbidden, "/tmp/../etc" is rejected without any need to resolve it.
    if (std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; })) return false;
    // A link on the way may lead out of /tmp, or back to the shared /tmp itself.
    std::error_code error;
    const auto folder = fs::weakly_canonical(path, error);
    if (error) return false;
    // /tmp itself is resolved too, in case it is a link, so both sides compare in resolved form.
    // "/tmp/" resolves to /tmp, gives "." and is rejected.
    const auto tmp = fs::weakly_canonical("/tmp", error);
    if (error) return false;
    return isInside(folder, tmp) && keepsWithin(folder);
}

void requireIsolatedDataDirectory(const Arguments& arguments, std::string_view flag, const std::string& message) {
    // A missing output and a data folder that is not isolated fail with the same message.
    if (!outputAfter(arguments, flag) || !isIsolatedDataDirectory(std::getenv("ORVANEL_LUMET_DATA_DIR")))
        throw quorla::DataError::invalid(message);
}

Outputs requireOutputsApartFromInputs(const Arguments& arguments, std::initializer_list<std::string> outputs,
                                      const DataLocations* locations) {
    std::vector<fs::path> inputs, databases;
    for (const auto option : kInputOptions)
        if (const auto input = value(arguments, option)) inputs.emplace_back(*input);
    // Only --database is known to be a database, so only its journals are checked; the other input
    // options are plain files.
    if (const auto database = value(arguments, "--database")) databases.emplace_back(*database);
    if (locations) {
        // The current database, the database a DataLocations over the older folder alone names,
        // and the shipped seed all count as both databases and inputs.
        const std::array opened{locations->database(), DataLocations{locations->legacy, {}}.database(),
                                shippedSeedDatabase()};
        databases.insert(databases.end(), opened.begin(), opened.end());
        inputs.insert(inputs.end(), opened.begin(), opened.end());
        // The import lease's lock file is also opened during start-up, so an output may not land
        // on it.
        inputs.push_back(quorla::ImportLease::lockFilePath(locations->database()));
        for (const auto& folder : {locations->storage, locations->legacy}) {
            std::error_code error;
            // Every file under both folders is listed now. A folder that is missing or unreadable
            // sets the error and contributes nothing; outputs inside it are still refused below.
            for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
                 entry.increment(error))
                if (!entry->is_directory(error)) inputs.push_back(entry->path());
        }
    }
    for (const auto& output : outputs) {
        // Before the mode opens a file that would take its number.
        if (const auto fd = quorla::closedOwnDescriptor(output))
            throw quorla::DataError::invalid("The output file \u201c" + output + "\u201d is descriptor " +
                                             std::to_string(*fd) + ", which is not open.");
        for (const auto& input : inputs)
            if (sameFile(output, input)) refuse(output, "the input file", input);
        for (const auto& database : databases)
            for (const auto& journal : journals(database))
                if (sameFile(output, journal)) refuse(output, "a journal of the input database", database);
        // The start-up creates files there that are read afterwards, the database among them.
        if (!locations) continue;
        const auto place = destination(output);
        for (const auto& folder : {locations->storage, locations->legacy})
            if (const auto inside = folderPlace(folder); place && inside && isInside(*place, *inside))
                refuse(output, "the input file", folder / place->lexically_relative(*inside));
    }
    // Constructing Outputs here records the descriptors open now, before the mode opens its own
    // files. Data folders are passed only for modes with locations, which turns on the rename
    // check in openedChecks.
    return Outputs(locations ? std::vector{locations->storage, locations->legacy} : std::vector<fs::path>{});
}

void requireFileBesideOutput(const std::string& output) {
    struct stat status {};
    const bool exists = ::stat(output.c_str(), &status) == 0;
    // An output that does not exist yet passes, as do a regular file and a folder. Any other kind
    // of file that exists, or a name of one of the process's descriptors, is refused.
    if (quorla::ownDescriptor(output) || (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)))
        throw quorla::DataError::invalid("The output file \u201c" + output +
                                         "\u201d must be a file, not a device, FIFO or descriptor: the CSV is "
                                         "written beside it.");
}

std::vector<Outputs::OpenFile> Outputs::openFiles() {
    std::vector<OpenFile> files;
    std::error_code error;
    // Each entry is named by its descriptor number. The iterator's own descriptor is among them.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const auto name = entry.path().filename().string();
        int fd = -1;
        struct stat status {};
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Names that are not wholly a number are skipped, and so are descriptors that fstat cannot
        // read, such as one closed since the listing.
        if (failed == std::errc() && end == name.data() + name.size() && ::fstat(fd, &status) == 0)
            files.push_back({fd, status.st_dev, status.st_ino, S_ISREG(status.st_mode)});
    }
    return files;
}

void Outputs::requireApartFromOpenedFiles(const std::string& file) const {
    struct stat output {};
    // An output that does not exist yet cannot be any open file, so it is not checked.
    if (::stat(file.c_str(), &output) == 0) requireApartFromOpenedFiles(file, output);
}

void Outputs::requireApartFromOpenedFiles(const std::string& file, const struct stat& output, int writing) const {
    // Only files: what else a mode opens (pipes, event descriptors) is its own and shares anonymous inodes.
    for (const auto& open : openFiles()) {
        const auto same = [&open](const OpenFile& other) {
            return other.fd == open.fd && other.device == open.device && other.inode == open.inode;
        };
        // A descriptor open at the start counts only when its number, device and inode all match a
        // recorded entry. A number reused for another file since then is therefore still checked.
        if (!open.regular || open.fd == writing || open.device != output.st_dev || open.inode != output.st_ino ||
            std::any_of(openAtStart_.begin(), openAtStart_.end(), same))
            continue;
        std::error_code error;
        const auto name = fs::read_symlink("/proc/self/fd/" + std::to_string(open.fd), error);
        // The first match throws. Its name comes from the /proc link, or "descriptor N" when that
        // cannot be read.
        refuse(file, "the input file", error ? fs::path("descriptor " + std::to_string(open.fd)) : name);
    }
}

quorla::OpenedChecks Outputs::openedChecks() const {
    quorla::OpenedChecks checks;
    checks.writtenInto = [this](const fs::path& file, int fd) {
        struct stat opened {};
        // The file is stated through its open descriptor, so what it turned out to be once open is
        // compared. Its own descriptor is excluded from the comparison.
        if (::fstat(fd, &opened) == 0) requireApartFromOpenedFiles(file.string(), opened, fd);
    };
    if (!dataFolders_.empty())
        checks.renamedInto = [this](const fs::path& file, int folder) {
            const auto above = folderAndParents(folder);
            for (const auto& dataFolder : dataFolders_) {
                struct stat data {};
                // The data folder is stated by path at write time, so a folder the start-up made
                // after the check still counts. A data folder that does not exist is skipped.
                if (::stat(dataFolder.c_str(), &data) == 0 &&
                    std::find(above.begin(), above.end(), std::pair(data.st_dev, data.st_ino)) != above.end())
                    throw quorla::DataError::invalid("The output file \u201c" + file.string() +
                                                     "\u201d is inside the data folder \u201c" +
                                                     dataFolder.string() + "\u201d.");
            }
        };
    return checks;
}

void Outputs::write(const std::string& file, std::string_view contents) const {
    // This first check, by path, only covers an output that already exists; openedChecks repeats
    // it on the opened descriptor.
    requireApartFromOpenedFiles(file);
    quorla::writeFileAtomically(file, contents, std::nullopt, openedChecks());
}

void Outputs::writeTogether(std::initializer_list<quorla::FileContents> files) const {
    // Every file is checked before any is written, so one refused file leaves all of them
    // untouched.
    for (const auto& each : files) requireApartFromOpenedFiles(each.file.string());
    quorla::writeFilesAtomically(files, openedChecks());
}

} // namespace orvanel::OrvanelEntry
