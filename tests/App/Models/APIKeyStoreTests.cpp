/*
 * Checks that APIKeyStore keeps one key in a SecretStore under a single service and account.
 * Against the in-memory MemorySecrets it covers overwriting and the DataError messages for an
 * unavailable or write-refusing keyring. Against the system keyring, in a session flagged by an
 * environment variable, it cross-checks the stored item with the secret-tool command and scans
 * every regular file under HOME to confirm the key's text appears in none of them.
 */
#include "Models/APIKeyStore.hpp"
#include "ModelTestSupport.hpp"

#include "App/MemorySecrets.hpp"

#include "Store/DataError.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include <cstdlib>
#include <filesystem>

namespace orvanel {
namespace {

using FakeSecrets = test::MemorySecrets;

TEST(APIKeyStore, ReadsAndSavesOneItem) {
    FakeSecrets secrets;
    // An empty keyring reads as an empty string, not an error.
    EXPECT_EQ(APIKeyStore::read(secrets), "");
    APIKeyStore::save(secrets, "first");
    // The second save overwrites the same service and account pair rather than adding an item.
    APIKeyStore::save(secrets, "second");
    ASSERT_EQ(secrets.items.size(), 1u);
    EXPECT_EQ(secrets.items.begin()->first, std::make_pair(std::string("com.orvanel.lumet.marketdata"), std::string("alpha-vantage")));
    EXPECT_EQ(APIKeyStore::read(secrets), "second");
    // Saving an empty key still leaves exactly one item.
    APIKeyStore::save(secrets, "");
    EXPECT_EQ(secrets.items.size(), 1u);
}

TEST(APIKeyStore, UnavailableKeyringSaysSo) {
    FakeSecrets secrets;
    // With the keyring unavailable, a read falls back to empty while a save throws.
    secrets.available = false;
    EXPECT_EQ(APIKeyStore::read(secrets), "");
    try {
        APIKeyStore::save(secrets, "key");
        FAIL();
    } catch (const quorla::DataError& error) {
        EXPECT_STREQ(error.what(), "Could not save the API key in the system keyring.");
    }
    secrets.available = true;
    // This save succeeds and puts a key in place, so the refused write that follows is reported as
    // an update rather than a first save.
    APIKeyStore::save(secrets, "key");
    secrets.failWrites = true;
    try {
        APIKeyStore::save(secrets, "other");
        FAIL();
    } catch (const quorla::DataError& error) {
        EXPECT_STREQ(error.what(), "Could not update the API key in the system keyring.");
    }
}

// The key on a real Secret Service: tests/keyring/in-keyring-session runs this in a throw-away keyring
// (a ctest entry of its own); elsewhere it skips rather than touch the user's keyring.
TEST(APIKeyStore, RealKeyringWhenOneRuns) {
    // Skips unless the environment variable marks a disposable keyring session.
    if (!std::getenv("ORVANEL_TEST_KEYRING")) GTEST_SKIP() << "no Secret Service session (set ORVANEL_TEST_KEYRING to run)";
    test::application();
    // A random UUID makes the key unique to this run, so an item left over from another run cannot
    // match.
    const std::string key = "orvanel-check-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    SystemKeyring keyring;
    APIKeyStore::save(keyring, key);
    EXPECT_EQ(APIKeyStore::read(keyring), key);

    const QStringList item{QStringLiteral("server"), QString::fromStdString(APIKeyStore::service()),
                           QStringLiteral("user"), QString::fromLatin1(APIKeyStore::kAccount)};
    // Runs secret-tool with the given arguments, waits up to ten seconds for it and returns its
    // standard output.
    const auto secretTool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("secret-tool"), arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.readAllStandardOutput().toStdString();
    };
    EXPECT_EQ(secretTool(QStringList{QStringLiteral("lookup")} + item), key);

    // No file under the session's home (settings, data, the keyring's own store) holds it in the clear.
    const std::filesystem::path home = std::getenv("HOME");
    // Reads each regular file under HOME and expects the key text nowhere; a failure names the
    // file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(quorla::test::readFile(entry.path()).find(key), std::string::npos) << entry.path();
    }

    // Clearing the item with secret-tool, outside APIKeyStore, makes the next read find nothing
    // and return empty.
    secretTool(QStringList{QStringLiteral("clear")} + item);
    EXPECT_EQ(APIKeyStore::read(keyring), "");
}

} // namespace
} // namespace orvanel
