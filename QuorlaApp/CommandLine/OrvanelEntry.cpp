#include "CommandLine/OrvanelEntry.hpp"

#include "Models/Background.hpp"

#include "Store/DataError.hpp"


#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace orvanel::OrvanelEntry {

std::optional<std::string> value(const Arguments& arguments, std::string_view name) {
    const auto match = std::find(arguments.begin(), arguments.end(), name);
    if (match == arguments.end() || std::next(match) == arguments.end()) return std::nullopt;
    return *std::next(match);
}

bool present(const Arguments& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<std::string_view> selectedMode(const Arguments& arguments, const Modes& modes) {
    for (const auto flag : kModeFlags)
        if (modes.byFlag.contains(flag) && present(arguments, flag))
            return flag;
    return std::nullopt;
}

int run(const Arguments& arguments, const Modes& modes, const std::function<int()>& startApplication) {
    try {
        if (modes.alertDiagnostics)
            if (const auto status = modes.alertDiagnostics(arguments)) return *status;
        const auto flag = selectedMode(arguments, modes);
        if (!flag) return startApplication();
        modes.byFlag.at(*flag)(arguments, value(arguments, *flag));
        return 0;
    } catch (...) {
        std::cerr << describe(std::current_exception()) << '\n';
        return 1;
    }
}

bool isIsolatedDataDirectory(const char* variable) {
    namespace fs = std::filesystem;
    if (!variable) return false;
    const std::string_view text(variable);
    if (!text.starts_with("/tmp/")) return false;
    const fs::path path(text);
    if (std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; })) return false;
    // A link on the way may lead out of /tmp, or back to the shared /tmp itself.
    std::error_code error;
    const auto folder = fs::weakly_canonical(path, error);
    if (error) return false;
    const auto tmp = fs::weakly_canonical("/tmp", error);
    if (error) return false;
    const auto inside = folder.lexically_relative(tmp);
    return !inside.empty() && inside != "." && *inside.begin() != "..";
}

void requireIsolatedDataDirectory(const Arguments& arguments, std::string_view flag, const std::string& message) {
    if (!value(arguments, flag) || !isIsolatedDataDirectory(std::getenv("ORVANEL_LUMET_DATA_DIR")))
        throw quorla::DataError::invalid(message);
}

void requireOutputsApartFromInputs(const Arguments& arguments, std::initializer_list<std::string> outputs) {
    for (const auto option : kInputOptions) {
        const auto input = value(arguments, option);
        if (!input) continue;
        for (const auto& output : outputs) {
            std::error_code missing;
            if (std::filesystem::equivalent(output, *input, missing))
                throw quorla::DataError::invalid("The output file \u201c" + output + "\u201d is the input file \u201c" +
                                                 *input + "\u201d.");
        }
    }
}

} // namespace orvanel::OrvanelEntry
