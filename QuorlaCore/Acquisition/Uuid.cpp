/*
 * Creates, parses and prints 16-byte identifiers. random fills the bytes from OpenSSL's generator,
 * parse reads the 36-character dashed form, and string writes it back in upper case. Lower-case
 * input therefore does not round-trip letter for letter.
 */
#include "Acquisition/Uuid.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace quorla {

namespace {

constexpr bool isDash(std::size_t position) {
    return position == 8 || position == 13 || position == 18 || position == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Uuid Uuid::random() {
    Uuid result;
    if (RAND_bytes(result.bytes.data(), static_cast<int>(result.bytes.size())) != 1)
        throw std::runtime_error("The system's random generator failed.");
    // Sets the version nibble to 4 and the variant bits to binary 10; for example, 0xA7 becomes
    // 0x47 and 0xFF becomes 0xBF.
    result.bytes[6] = static_cast<std::uint8_t>((result.bytes[6] & 0x0F) | 0x40);
    result.bytes[8] = static_cast<std::uint8_t>((result.bytes[8] & 0x3F) | 0x80);
    return result;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid result;
    std::size_t byte = 0;
    // Dashes at positions 8, 13, 18 and 23 leave 32 hex digits in aligned pairs. These fill
    // exactly the 16 bytes, so byte never runs past the array.
    for (std::size_t i = 0; i < text.size();) {
        if (isDash(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDash(i + 1)) return std::nullopt;
        result.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return result;
}

std::string Uuid::string() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

} // namespace quorla
