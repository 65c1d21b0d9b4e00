#pragma once

#include <filesystem>
#include <string_view>

namespace orvanel {

// Saves `contents` as `file`, the one way the window saves a file: through the atomic writer, which checks every
// write, the flush to the disk and the rename, so that a file takes its name only once it is whole on the disk and
// the file it replaces keeps its contents on any failure. A failure throws quorla::DataError naming the file and
// the system's reason, as The file “…/watchlist.json” cannot be written (No space left on device).
void saveFile(const std::filesystem::path& file, std::string_view contents);

} // namespace orvanel
