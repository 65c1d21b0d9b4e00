/*
 * Parses a whole string as a plain decimal number in two steps. A hand-written grammar check first
 * rejects anything but sign, digits, point and exponent; std::from_chars then converts the text
 * without regard to the global locale. Values outside the double range are converted again with
 * strtod_l in the C locale, and the result is empty for rejected text and for any other conversion
 * error.
 */
#include "Acquisition/DecimalNumber.hpp"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace quorla {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

bool matchesGrammar(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t integerEnd = skipDigits(text, at);
    bool digits = integerEnd > at;
    at = integerEnd;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fractionEnd = skipDigits(text, at + 1);
        // Digits may sit on either side of the point: "5." and ".5" pass, but a lone "." does not.
        digits = digits || fractionEnd > at + 1;
        at = fractionEnd;
    }
    if (!digits) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponentEnd = skipDigits(text, at);
        // An exponent marker needs at least one digit, so "1e" and "1e+" fail.
        if (exponentEnd == at) return false;
        at = exponentEnd;
    }
    return at == text.size();
}

// strtod in the C locale gives the IEEE result (infinity, subnormal or zero) where from_chars reports a range error.
double convertOutOfRange(std::string_view text) {
    // Created once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

} // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
    if (!matchesGrammar(text)) return std::nullopt;
    // from_chars does not accept a leading '+', so it is stripped here; the grammar already allows
    // only one sign.
    const std::string_view unsigned_ = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), value);
    if (error == std::errc::result_out_of_range) return convertOutOfRange(text);
    if (error != std::errc() || end != unsigned_.data() + unsigned_.size()) return std::nullopt;
    return value;
}

} // namespace quorla
