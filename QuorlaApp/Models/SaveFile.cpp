#include "Models/SaveFile.hpp"

#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"

namespace orvanel {

void saveFile(const std::filesystem::path& file, std::string_view contents) {
    try {
        quorla::writeFileAtomically(file, contents);
    } catch (const std::filesystem::filesystem_error& failure) {
        // The file the user knows, not the temporary the failure may name.
        throw quorla::DataError::invalid("The file \u201c" + file.string() + "\u201d cannot be written (" +
                                         failure.code().message() + ")");
    }
}

} // namespace orvanel
