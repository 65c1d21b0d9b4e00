/*
 * Checks two JSON decoding helpers. camelCaseKey turns snake_case member names into camelCase, and
 * withCamelCaseKeys applies it to the top-level members of an object only. integerValue accepts
 * only JSON numbers with an exact integral value in range.
 */
#include "Forecasting/ResourceDecoding.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

TEST(ResourceDecoding, SnakeCaseMemberNames) {
    // Leading and trailing underscores survive, a run of underscores inside a key joins like one,
    // and words are lowercased before capitalising, as Upper_CASE becomes upperCase.
    const struct {
        const char* key;
        const char* field;
    } cases[] = {
        {"policy_key", "policyKey"},      {"mean_endpoint_width_pp", "meanEndpointWidthPp"},
        {"policyKey", "policyKey"},       {"n", "n"},
        {"12-3", "12-3"},                 {"_leading_under", "_leadingUnder"},
        {"trailing_", "trailing_"},       {"double__gap", "doubleGap"},
        {"Upper_CASE", "upperCase"},      {"___", "___"},
    };
    for (const auto& c : cases) EXPECT_EQ(camelCaseKey(c.key), c.field) << c.key;

    const auto converted = withCamelCaseKeys(Json::parse(R"({"by_pair":{"12_3":1},"valid":2})"));
    EXPECT_EQ(converted.at("byPair"), Json::parse(R"({"12_3":1})")); // nested members stay as written
    EXPECT_EQ(converted.at("valid"), 2);
    // Input that is not an object throws the library's json exception instead of being returned as
    // it is.
    EXPECT_THROW(withCamelCaseKeys(Json::array()), nlohmann::json::exception);
}

TEST(ResourceDecoding, IntegersAreStrict) {
    EXPECT_EQ(integerValue(Json::parse("42")), 42);
    EXPECT_EQ(integerValue(Json::parse("-7")), -7);
    EXPECT_EQ(integerValue(Json::parse("3.0")), 3);
    for (const char* text : {"3.5", "true", "\"3\"", "null", "18446744073709551615", "1e30"})
        EXPECT_THROW(integerValue(Json::parse(text)), nlohmann::json::exception) << text;
}

} // namespace
} // namespace quorla
