#include "Models/APIKeyStore.hpp"
#include "ModelTestSupport.hpp"

#include "App/MemorySecrets.hpp"

#include "Store/DataError.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvanel {
namespace {

using FakeSecrets = test::MemorySecrets;

TEST(APIKeyStore, ReadsAndSavesOneItem) {
    FakeSecrets secrets;
    EXPECT_EQ(APIKeyStore::read(secrets), "");
    APIKeyStore::save(secrets, "first");
    APIKeyStore::save(secrets, "second");
    ASSERT_EQ(secrets.items.size(), 1u);
    EXPECT_EQ(secrets.items.begin()->first, std::make_pair(std::string("com.orvanel.lumet.marketdata"), std::string("alpha-vantage")));
    EXPECT_EQ(APIKeyStore::read(secrets), "second");
    APIKeyStore::save(secrets, "");
    EXPECT_EQ(secrets.items.size(), 1u);
}

TEST(APIKeyStore, UnavailableKeyringSaysSo) {
    FakeSecrets secrets;
    secrets.available = false;
    EXPECT_EQ(APIKeyStore::read(secrets), "");
    try {
        APIKeyStore::save(secrets, "key");
        FAIL();
    } catch (const quorla::DataError& error) {
        EXPECT_STREQ(error.what(), "Could not save the API key in the system keyring.");
    }
    secrets.available = true;
    APIKeyStore::save(secrets, "key");
    secrets.failWrites = true;
    try {
        APIKeyStore::save(secrets, "other");
        FAIL();
    } catch (const quorla::DataError& error) {
        EXPECT_STREQ(error.what(), "Could not update the API key in the system keyring.");
    }
}

TEST(APIKeyStore, RealKeyringWhenOneRuns) {
    // Only under a session bus with a Secret Service provider; CI machines have none.
    if (!std::getenv("ORVANEL_TEST_KEYRING")) GTEST_SKIP() << "no Secret Service session (set ORVANEL_TEST_KEYRING to run)";
    test::application();
    SystemKeyring keyring;
    APIKeyStore::save(keyring, "demo-key");
    EXPECT_EQ(APIKeyStore::read(keyring), "demo-key");
}

} // namespace
} // namespace orvanel
