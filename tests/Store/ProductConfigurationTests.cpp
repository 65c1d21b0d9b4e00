#include "Store/ProductConfiguration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace quorla {
namespace {

TEST(ProductConfiguration, DeploymentValuesHaveTheirForms) {
    namespace P = ProductConfiguration;
    EXPECT_EQ(P::refreshHour, 0);
    EXPECT_EQ(P::refreshMinute, 0);
    EXPECT_EQ(P::refreshTimeZone, "America/New_York");
    EXPECT_EQ(P::displayName, "Orvanel");
    EXPECT_TRUE(P::centralMarketstackIngestion);

    const auto key = P::supabasePublishableKey;
    EXPECT_EQ(key.size(), 46u);
    EXPECT_TRUE(key.starts_with("sb_publishable_"));
    EXPECT_TRUE(std::all_of(key.begin() + 15, key.end(),
                            [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }));
    for (const auto address : {P::supabaseProjectURL, P::website, P::policyWebsite})
        EXPECT_TRUE(address.starts_with("https://")) << address;
    EXPECT_TRUE(P::policyWebsite.ends_with("/"));
    EXPECT_FALSE(P::supabaseProjectURL.ends_with("/"));
    EXPECT_EQ(std::count(P::bundleIdentifier.begin(), P::bundleIdentifier.end(), '.'), 2);
    EXPECT_NE(P::supportEmail.find('@'), std::string_view::npos);
}

} // namespace
} // namespace quorla
