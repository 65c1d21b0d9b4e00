# Headers most sources parse, precompiled once per target. Clang reads a precompiled header far faster
# than it parses Qt, nlohmann and GoogleTest; GCC's optimised builds load theirs slower than they parse
# the headers (measured), so only clang builds use them.
set(ORVANEL_PCH_CORE <algorithm> <cmath> <filesystem> <functional> <map> <memory> <optional> <string>
    <vector> <nlohmann/json.hpp>)
set(ORVANEL_PCH_TESTS ${ORVANEL_PCH_CORE} <gtest/gtest.h> <gmock/gmock.h>)

function(orvanel_precompile_headers target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # Without the header's build time inside it, a header made again in a new build folder is the same
    # file, so ccache can serve the sources that use it.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()
