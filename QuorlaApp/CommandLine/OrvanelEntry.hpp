#pragma once

#include "Models/DataLocations.hpp"
#include "Models/RunLoop.hpp"

#include "Support/AtomicFile.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace orvanel::OrvanelEntry {

using Arguments = std::vector<std::string>;

// The element after the first one equal to name (element 0 included); nothing when that match is the
// last element or there is none.
std::optional<std::string> value(const Arguments& arguments, std::string_view name);

// The output file after a mode flag. A value that begins with "--" is the next flag, not a file: the
// mode flag then counts as given without its file.
std::optional<std::string> outputAfter(const Arguments& arguments, std::string_view flag);

// Whether a flag is present anywhere, also where it stands as another option's value.
bool present(const Arguments& arguments, std::string_view flag);

// The mode flags after the alert diagnostics, in the order they are tried.
inline constexpr std::array<std::string_view, 6> kModeFlags{
    "--render-content-card", "--verify-shared-sync",    "--verify-pattern-coverage",
    "--verify-cache-startup", "--render-screen-preview", "--render-chart-preview"};

// A mode gets the arguments and its output file (the argument after its flag, when there is one).
// It throws on failure; the entry reports the message and ends with status 1.
using Mode = std::function<void(const Arguments& arguments, const std::optional<std::string>& output)>;

struct Modes {
    // Runs the alert modes when asked for and gives the exit status; nothing when neither is asked for.
    // It throws, like a mode, when it has a message to print.
    std::function<std::optional<int>(const Arguments& arguments)> alertDiagnostics;
    std::map<std::string_view, Mode> byFlag;
};

// The command-line modes this build carries.
Modes availableModes();

// The first flag of kModeFlags present among the arguments that the modes implement.
std::optional<std::string_view> selectedMode(const Arguments& arguments, const Modes& modes);

// Runs the selected mode, or the application when none is selected. Returns the exit status.
int run(const Arguments& arguments, const Modes& modes, const std::function<int()>& startApplication);

// Runs the main event loop in slices of `step` until the condition holds or `limit` has passed;
// returns whether it holds.
using RunLoop::waitUntil;

// The two modes that start a full application model need ORVANEL_LUMET_DATA_DIR under /tmp/ (without
// a ".." component, and still inside /tmp, not /tmp itself, once the links of its existing part are
// followed; nothing inside it may lead out of it, through a link or as a file with a second name) and their
// output file; else they fail with their message.
bool isIsolatedDataDirectory(const char* variable);
void requireIsolatedDataDirectory(const Arguments& arguments, std::string_view flag, const std::string& message);

// The options that name files the modes read.
inline constexpr std::array<std::string_view, 4> kInputOptions{"--database", "--content-input", "--quote-report",
                                                                "--onchain-report"};

// How a mode writes the outputs it checked as it started. Each write checks its file once more against the
// files the mode has opened since (its database among them): those could not be compared before they were
// open, and one may since have taken the number of a descriptor named as the output; what a file written into
// directly turns out to be once open is checked the same way. For a mode over a data folder, the folder each
// file is renamed into, and every folder above it, must be neither the data folder nor the older one, judged
// by device and inode as the file is written: a link or a mount may lead there under another name, also to a
// folder the start-up has only just made.
class Outputs {
public:
    // As quorla::writeFileAtomically and quorla::writeFilesAtomically do.
    void write(const std::string& file, std::string_view contents) const;
    void writeTogether(std::initializer_list<quorla::FileContents> files) const;

private:
    friend Outputs requireOutputsApartFromInputs(const Arguments&, std::initializer_list<std::string>,
                                                 const DataLocations*);
    struct OpenFile {
        int fd;
        dev_t device;
        ino_t inode;
        bool regular;
    };
    static std::vector<OpenFile> openFiles();

    explicit Outputs(std::vector<std::filesystem::path> dataFolders)
        : openAtStart_(openFiles()), dataFolders_(std::move(dataFolders)) {}
    void requireApartFromOpenedFiles(const std::string& file) const;
    // `writing`, the descriptor the output itself is open as, does not count.
    void requireApartFromOpenedFiles(const std::string& file, const struct stat& output, int writing = -1) const;
    quorla::OpenedChecks openedChecks() const;

    std::vector<OpenFile> openAtStart_;
    std::vector<std::filesystem::path> dataFolders_;
};

// Throws when one of `outputs` is, or would become, a file the mode reads, so that a mode never writes
// over what it was given to read: a file an input option names; for a mode that starts a full application
// model over `locations`, any file inside its data folder or the older folder it copies from (also one that
// does not exist yet), or the shipped seed; or the journal beside any of those databases. A link to any of
// them counts. An output that names a descriptor of the process (/dev/fd/3) must be open, before the mode
// opens a file that could take its number. Call it before the mode opens anything, and write through what
// it returns.
[[nodiscard]] Outputs requireOutputsApartFromInputs(const Arguments& arguments,
                                                    std::initializer_list<std::string> outputs,
                                                    const DataLocations* locations = nullptr);

// Throws unless `output` can have its CSV beside it, as "<output>.csv": it must be a file (or not exist
// yet), not a device, FIFO or descriptor, beside which there is no place for one (/dev/stdout.csv).
void requireFileBesideOutput(const std::string& output);

} // namespace orvanel::OrvanelEntry
