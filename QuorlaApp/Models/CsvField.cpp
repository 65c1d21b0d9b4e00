/*
 * Wraps text in double quotes and doubles each inner quote, so a"b becomes "a""b".
 */
#include "Models/CsvField.hpp"

namespace orvanel {

std::string quotedField(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace orvanel
