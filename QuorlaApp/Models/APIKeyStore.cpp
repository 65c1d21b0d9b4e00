/*
 * Reads and writes the market-data key in the system keyring through QtKeychain, blocking the
 * caller until each keychain job ends. SystemKeyring's read and write each build a job for a
 * service and account, run it through runJob and map its error to a SecretStore status. The
 * APIKeyStore functions call any SecretStore with a fixed service name and account. read folds
 * every failure into an empty string, while save turns a failed write into a DataError.
 */
#include "Models/APIKeyStore.hpp"

#include "Store/DataError.hpp"
#include "Store/ProductConfiguration.hpp"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace orvanel {
namespace {

// Runs a keychain job to its end on the caller's thread.
void runJob(QKeychain::Job& job) {
    QEventLoop loop;
    // Connected before start so that the loop quits when the job emits finished.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The jobs are stack objects owned by the caller, so they must not delete themselves.
    job.setAutoDelete(false);
    // With the fallback off, an unreachable keyring reports an error instead of the key being
    // stored outside it.
    job.setInsecureFallback(false);
    job.start();
    loop.exec();
}

SecretStore::Status statusOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError: return SecretStore::Status::ok;
    case QKeychain::EntryNotFound: return SecretStore::Status::notFound;
    // Every error other than a missing entry counts as failed.
    default: return SecretStore::Status::failed;
    }
}

} // namespace

SecretStore::Status SystemKeyring::read(const std::string& service, const std::string& account, std::string& value) {
    QKeychain::ReadPasswordJob job(QString::fromStdString(service));
    job.setKey(QString::fromStdString(account));
    runJob(job);
    const auto status = statusOf(job);
    // value is written only on success. On notFound or failed it keeps whatever the caller passed
    // in.
    if (status == Status::ok) value = job.textData().toStdString();
    return status;
}

SecretStore::Status SystemKeyring::write(const std::string& service, const std::string& account,
                                         const std::string& value) {
    QKeychain::WritePasswordJob job(QString::fromStdString(service));
    job.setKey(QString::fromStdString(account));
    job.setTextData(QString::fromStdString(value));
    runJob(job);
    return statusOf(job);
}

namespace APIKeyStore {

const std::string& service() {
    // Built once on first call and returned by reference, so all callers share one string.
    static const std::string name = std::string(quorla::ProductConfiguration::bundleIdentifier) + ".marketdata";
    return name;
}

std::string read(SecretStore& store) {
    std::string value;
    return store.read(service(), kAccount, value) == SecretStore::Status::ok ? value : std::string();
}

void save(SecretStore& store, const std::string& key) {
    std::string existing;
    // This read only chooses between the update and save messages. The write alone decides
    // success.
    const bool exists = store.read(service(), kAccount, existing) == SecretStore::Status::ok;
    if (store.write(service(), kAccount, key) == SecretStore::Status::ok) return;
    throw quorla::DataError::invalid(exists ? "Could not update the API key in the system keyring."
                                            : "Could not save the API key in the system keyring.");
}

} // namespace APIKeyStore
} // namespace orvanel
