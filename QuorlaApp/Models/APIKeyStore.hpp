#pragma once

#include <optional>
#include <string>

namespace orvanel {

// Where a secret lives: the system keyring in the application, a fake in tests.
class SecretStore {
public:
    enum class Status { ok, notFound, failed };
    virtual ~SecretStore() = default;
    virtual Status read(const std::string& service, const std::string& account, std::string& value) = 0;
    virtual Status write(const std::string& service, const std::string& account, const std::string& value) = 0;
};

// The Secret Service through QtKeychain; nothing is ever kept in plain text.
class SystemKeyring : public SecretStore {
public:
    Status read(const std::string& service, const std::string& account, std::string& value) override;
    Status write(const std::string& service, const std::string& account, const std::string& value) override;
};

// The user's Alpha Vantage key.
namespace APIKeyStore {
// The bundle identifier followed by ".marketdata".
const std::string& service();
inline constexpr const char* kAccount = "alpha-vantage";

// The stored key, or "" when there is none or the keyring cannot be read.
std::string read(SecretStore& store);
// Throws DataError when the keyring refuses the key.
void save(SecretStore& store, const std::string& key);
} // namespace APIKeyStore

} // namespace orvanel
