#pragma once

#include <string>
#include <string_view>

namespace quorla {

// SHA-256 of exactly these bytes as digest text: 64 lowercase hex digits, two per byte in byte order.
// Revisions, patch digests and seed fingerprints are all compared in this form, as exact text.
std::string sha256DigestText(std::string_view bytes);

} // namespace quorla
