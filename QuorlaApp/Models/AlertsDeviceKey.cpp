/*
 * Supplies this install's alerts key and wraps backend calls so that the alerts function carries
 * it. value() returns the cached copy. Otherwise it runs readOrMake on the Qt application's thread
 * through a queued call and polls the result, so that a cancellation token can end the wait.
 * readOrMake reads and checks the keyring entry, or makes a new random key and stores it, then
 * caches the key under the mutex. alertsBackend captures the client and the key in a request
 * function that adds the header only for "zerv-alerts".
 */
#include "Models/AlertsDeviceKey.hpp"

#include "Models/AlertsError.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Store/ProductConfiguration.hpp"

#include <QCoreApplication>
#include <QThread>

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <future>

namespace orvanel {

namespace {

constexpr std::size_t kKeyBytes = 32;

bool isKey(const std::string& text) {
    // 32 bytes give 64 characters. Hex digits of either case pass, though newKey writes only lower
    // case.
    return text.size() == kKeyBytes * 2 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string newKey() {
    std::array<unsigned char, kKeyBytes> bytes{};
    // A failure of OpenSSL's generator is reported as the keyring kind, so callers handle a single
    // error.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw AlertsError(AlertsError::Kind::keyringUnavailable);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        // The high nibble comes first, so byte 0xA7 becomes "a7".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

} // namespace

const std::string& AlertsDeviceKey::service() {
    static const std::string name = std::string(quorla::ProductConfiguration::bundleIdentifier) + ".alerts";
    return name;
}

AlertsDeviceKey::AlertsDeviceKey(std::shared_ptr<SecretStore> store, NewKey newKey)
    : store_(std::move(store)), newKey_(newKey) {}

std::string AlertsDeviceKey::value(quorla::CancellationToken token) {
    QCoreApplication* application = QCoreApplication::instance();
    // With no application, or when the caller is already on its thread, the key is read directly.
    // A queued call would never run in the first case and would wait on itself in the second.
    if (!application || QThread::currentThread() == application->thread()) return readOrMake();
    {
        std::lock_guard lock(mutex_);
        if (value_) return *value_;
    }
    auto answer = std::make_shared<std::promise<std::string>>();
    auto future = answer->get_future();
    QMetaObject::invokeMethod(
        application,
        [key = shared_from_this(), answer] {
            try {
                answer->set_value(key->readOrMake());
            } catch (...) {
                answer->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    // The future is polled every 50 ms, so a stop request is noticed within about that time. After
    // a cancel, the queued call still runs and caches the key.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (token.stop_requested()) throw quorla::CancellationError();
    return future.get();
}

// Runs on the application's thread only; the lock guards the kept value, not the keyring's answer,
// whose wait runs events that may ask again.
std::string AlertsDeviceKey::readOrMake() {
    {
        std::lock_guard lock(mutex_);
        // Checked again because several queued calls can be posted before the first one caches the
        // key.
        if (value_) return *value_;
    }
    std::string stored;
    switch (store_->read(service(), kAccount, stored)) {
    case SecretStore::Status::ok:
        // Anything else in that entry would go into a request header unchecked.
        if (!isKey(stored)) throw AlertsError(AlertsError::Kind::keyringUnavailable);
        break;
    case SecretStore::Status::notFound:
        // With forThisRun, the new key lives only in value_, so the next process makes a different
        // key.
        stored = newKey();
        if (newKey_ == NewKey::kept && store_->write(service(), kAccount, stored) != SecretStore::Status::ok)
            throw AlertsError(AlertsError::Kind::keyringUnavailable);
        break;
    case SecretStore::Status::failed: throw AlertsError(AlertsError::Kind::keyringUnavailable);
    }
    std::lock_guard lock(mutex_);
    value_ = stored;
    return stored;
}

AlertsRequest alertsBackend(std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<AlertsDeviceKey> key) {
    return [client = std::move(client), key = std::move(key)](const std::string& function, const quorla::Json& body,
                                                             quorla::CancellationToken token) {
        std::vector<quorla::HttpHeader> headers;
        // Only this function asks for the key, so a keyring failure throws before sending only for
        // alerts calls. Other functions go out without the header.
        if (function == "zerv-alerts") headers.push_back({AlertsDeviceKey::kHeader, key->value(token)});
        return client->request(function, body, std::nullopt, token, headers);
    };
}

} // namespace orvanel
