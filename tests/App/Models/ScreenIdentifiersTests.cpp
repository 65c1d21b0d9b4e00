/*
 * Checks that every screen title parses back to the same screen and that stored appearance strings
 * map to dark or light only on an exact match, falling back to system otherwise.
 */
#include "Models/AppAppearance.hpp"
#include "Models/Screen.hpp"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

TEST(Screen, TitlesParseBackExactly) {
    for (const auto screen : kAllScreens) EXPECT_EQ(screenFromRawValue(rawValue(screen)), screen);
    EXPECT_EQ(rawValue(Screen::volatility), "Vol Pinch");
    // The lower-case, double-space, empty and leading-space titles must all be refused, so parsing
    // neither trims nor ignores case.
    for (const char* bad : {"pattern match", "Pattern  Match", "", " Pattern Match"})
        EXPECT_FALSE(screenFromRawValue(bad)) << bad;
}

TEST(AppAppearance, StoredValuesFallBackToSystem) {
    EXPECT_EQ(appearanceFromStoredValue("dark"), AppAppearance::dark);
    EXPECT_EQ(appearanceFromStoredValue("light"), AppAppearance::light);
    EXPECT_EQ(appearanceFromStoredValue("Dark"), AppAppearance::system);
    EXPECT_EQ(appearanceFromStoredValue(std::nullopt), AppAppearance::system);
    EXPECT_FALSE(appearanceFromRawValue(""));
}

} // namespace
} // namespace orvanel
