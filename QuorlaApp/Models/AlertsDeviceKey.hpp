#pragma once

#include "Models/APIKeyStore.hpp"

#include "Support/Cancellation.hpp"
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorla {
class ZervClient;
}

namespace orvanel {

// This computer's identity towards the alerts service: 32 random bytes as 64 hex digits, made on first
// use and kept in the keyring, so that each install has its own Telegram link and preferences.
// It is a secret: it goes only into the alerts request header, never into a message, a log or a file.
class AlertsDeviceKey : public std::enable_shared_from_this<AlertsDeviceKey> {
public:
    static constexpr const char* kAccount = "device-key";
    static constexpr const char* kHeader = "X-Orvanel-Device";
    // The bundle identifier followed by ".alerts".
    static const std::string& service();

    // What happens to a new key: kept in the keyring, or held by this object alone (a run that must not
    // write anything).
    enum class NewKey { kept, forThisRun };

    explicit AlertsDeviceKey(std::shared_ptr<SecretStore> store, NewKey newKey = NewKey::kept);

    // The kept key; a new one when the keyring has none. Throws AlertsError (keyringUnavailable) when the
    // keyring cannot be read or refuses the new key. Callable from any thread: the keyring itself is only
    // asked on the application's thread (its client library is not safe elsewhere), and a caller on
    // another thread waits for that, or throws CancellationError once its token asks to stop.
    // Make it with make_shared.
    std::string value(quorla::CancellationToken token = {});

private:
    std::string readOrMake();

    std::shared_ptr<SecretStore> store_;
    NewKey newKey_;
    std::mutex mutex_;
    std::optional<std::string> value_;
};

// A blocking call of a backend function with a stop token; throws on failure.
using AlertsRequest =
    std::function<std::string(const std::string& function, const nlohmann::json& body, quorla::CancellationToken token)>;

// The alerts calls the window and the verification make: the client's function call with the client's
// own credential and this computer's key in its header. Nothing is sent when the key is unavailable.
AlertsRequest alertsBackend(std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<AlertsDeviceKey> key);

} // namespace orvanel
