/*
 * Case-maps and trims UTF-8 text. Both case mappers go through mapped, which changes pure ASCII
 * byte by byte and hands any other text to ICU as UTF-16 under the root locale, so results ignore
 * the user's locale and may change length. Trimming walks code points inward from both ends and
 * returns a view into the input without copying.
 */
#include "Support/UnicodeText.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quorla {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <class AsciiMap, class IcuMap>
std::string mapped(std::string_view text, AsciiMap ascii, IcuMap icuMap) {
    if (isAscii(text)) {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(), ascii);
        return result;
    }
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icuMap(unicode);
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// Malformed bytes decode to a negative value and end the trim.
bool isWhitespace(UChar32 c) {
    // Below 0x80 only space and tab through carriage return count; higher code points go by ICU's
    // white-space property.
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_isUWhiteSpace(c);
}

} // namespace

std::string uppercased(std::string_view text) {
    return mapped(
        text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; },
        [](icu::UnicodeString& s) { s.toUpper(icu::Locale::getRoot()); });
}

std::string lowercased(std::string_view text) {
    return mapped(
        text, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; },
        [](icu::UnicodeString& s) { s.toLower(icu::Locale::getRoot()); });
}

std::string_view trimmingWhitespace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0, end = length;
    // For all-white-space text this loop reaches end, the back loop never runs, and the result is
    // empty.
    while (start < end) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isWhitespace(c)) break;
        start = next;
    }
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Bounding the step at start keeps it from re-reading bytes the front loop kept. Example:
        // "\t hi\n" ends with start 2 and end 4, giving "hi".
        U8_PREV(bytes, start, previous, c);
        if (!isWhitespace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace quorla
