/*
 * Percent-encodes text for URLs. One shared loop copies the bytes a predicate allows and writes
 * every other byte as "%" followed by two upper-case hex digits; the two public functions differ
 * only in the predicate they pass.
 */
#include "Acquisition/UrlEncoding.hpp"

namespace quorla {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

template <class Allowed>
std::string encoded(std::string_view text, Allowed allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (allowed(c)) {
            result += raw;
        } else {
            result += '%';
            // The high nibble comes first, then the low one, so a space (0x20) becomes "%20", and
            // each byte of a multi-byte UTF-8 character is encoded separately.
            result += kHex[c >> 4];
            result += kHex[c & 0x0F];
        }
    }
    return result;
}

} // namespace

std::string percentEncodedPathSegment(std::string_view text) {
    // "/" is absent from this set, so "BRK/B" becomes "BRK%2FB".
    static constexpr std::string_view kSubDelimiters = "!$&'()*+,;=:@";
    return encoded(text, [](unsigned char c) {
        return isUnreserved(c) || kSubDelimiters.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

std::string percentEncodedQueryComponent(std::string_view text) { return encoded(text, isUnreserved); }

} // namespace quorla
