/*
 * Hashes a byte string with SHA-256 through OpenSSL's one-shot EVP_Digest and spells the digest as
 * lowercase hex text.
 */
#include "Store/Sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace quorla {

std::string sha256DigestText(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest throws rather than returning partial text.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable.");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so byte 0xAB becomes "ab".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

} // namespace quorla
