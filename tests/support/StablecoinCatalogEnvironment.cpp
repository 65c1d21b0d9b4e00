// Every test executable loads the stablecoin catalog once before its tests, as the programs do at start,
// so a test that points the resource lookup elsewhere never meets a first load.
#include "Store/StablecoinPolicy.hpp"

#include <gtest/gtest.h>

namespace {

class StablecoinCatalogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { quorla::StablecoinPolicy::loadOrExit(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new StablecoinCatalogEnvironment);

} // namespace
