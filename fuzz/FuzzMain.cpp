#include "support/FuzzTargets.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// One libFuzzer program for every decoder of outside input; ORVANEL_FUZZ_TARGET names the one to drive.

namespace {

const quorla::test::FuzzTarget* chosen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* name = std::getenv("ORVANEL_FUZZ_TARGET");
    for (const auto& target : quorla::test::fuzzTargets())
        if (name && target.name == name) chosen = &target;
    if (chosen) return 0;
    // Unknown or missing: list the names, one a line, for scripts/fuzz.
    for (const auto& target : quorla::test::fuzzTargets())
        std::printf("%.*s\n", static_cast<int>(target.name.size()), target.name.data());
    std::exit(name && std::string_view(name) == "list" ? 0 : 2);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chosen->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
