#include "support/FuzzTargets.hpp"
#ifdef ORVANEL_FUZZ_APP
#include "App/Decoders/AppFuzzTargets.hpp"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// One libFuzzer program for every decoder of outside input; ORVANEL_FUZZ_TARGET names the one to drive.

namespace {

using quorla::test::FuzzTarget;

const FuzzTarget* chosen = nullptr;

std::vector<FuzzTarget> everyTarget() {
    std::vector<FuzzTarget> targets = quorla::test::fuzzTargets();
#ifdef ORVANEL_FUZZ_APP
    const auto& app = orvanel::test::appFuzzTargets();
    targets.insert(targets.end(), app.begin(), app.end());
#endif
    return targets;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::vector<FuzzTarget> targets = everyTarget();
    const char* name = std::getenv("ORVANEL_FUZZ_TARGET");
    for (const auto& target : targets)
        if (name && target.name == name) chosen = &target;
    if (chosen) return 0;
    // Unknown or missing: list the names, one a line, for scripts/fuzz.
    for (const auto& target : targets)
        std::printf("%.*s\n", static_cast<int>(target.name.size()), target.name.data());
    std::exit(name && std::string_view(name) == "list" ? 0 : 2);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chosen->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
