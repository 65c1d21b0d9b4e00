#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// A 128-bit identifier in its canonical 8-4-4-4-12 text form.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) identifier from the system's secure generator.
    static Uuid random();
    // The canonical form in either letter case; nothing otherwise.
    static std::optional<Uuid> parse(std::string_view text);
    // Upper-case canonical text.
    std::string string() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
};

} // namespace quorla
