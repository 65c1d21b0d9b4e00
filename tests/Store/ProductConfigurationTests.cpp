/*
 * Pins the form of the deployment constants rather than most of their values. It checks the
 * midnight New York refresh schedule, that addresses use https with fixed trailing-slash rules,
 * and the publishable key's prefix, length and alphabet. It also checks the alerts bot handle's
 * length, characters and ending.
 */
#include "Store/ProductConfiguration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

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
    // After the 15-character prefix, the other 31 characters may only be letters, digits, dash or
    // underscore.
    EXPECT_TRUE(std::all_of(key.begin() + 15, key.end(),
                            [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }));
    for (const auto address : {P::supabaseProjectURL, P::website, P::policyWebsite})
        EXPECT_TRUE(address.starts_with("https://")) << address;
    EXPECT_TRUE(P::policyWebsite.ends_with("/"));
    EXPECT_FALSE(P::supabaseProjectURL.ends_with("/"));
    EXPECT_EQ(std::count(P::bundleIdentifier.begin(), P::bundleIdentifier.end(), '.'), 2);
    EXPECT_NE(P::supportEmail.find('@'), std::string_view::npos);

    const auto bot = P::alertsBotHandle;
    EXPECT_GE(bot.size(), 5u);
    EXPECT_LE(bot.size(), 32u);
    EXPECT_TRUE(std::all_of(bot.begin(), bot.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }));
    // The last three characters must spell bot in any mix of cases.
    std::string ending(bot.substr(bot.size() - 3));
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(ending, "bot");
    EXPECT_EQ(P::telegramHost, "t.me");
}

} // namespace
} // namespace quorla
