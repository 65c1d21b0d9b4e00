#include "Support/UnicodeText.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

TEST(UnicodeText, MapsCaseBeyondAscii) {
    EXPECT_EQ(uppercased("usdt-usd"), "USDT-USD");
    EXPECT_EQ(uppercased("straße ö"), "STRASSE Ö");
    EXPECT_EQ(lowercased("TeTHER"), "tether");
    EXPECT_EQ(lowercased("ÄBÇ"), "äbç");
    // No Turkish dotless i: the mapping is the same in every locale.
    EXPECT_EQ(uppercased("i"), "I");
}

TEST(UnicodeText, TrimsUnicodeWhitespaceAtBothEnds) {
    EXPECT_EQ(trimmingWhitespace(" \t\r\n usdt \v\f"), "usdt");
    EXPECT_EQ(trimmingWhitespace("\u00a0\u2003a b\u2028\u3000"), "a b");
    EXPECT_EQ(trimmingWhitespace("  "), "");
    EXPECT_EQ(trimmingWhitespace("\u00e9"), "\u00e9");
}

} // namespace
} // namespace quorla
