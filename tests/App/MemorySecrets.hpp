#pragma once

#include "Models/APIKeyStore.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace orvanel::test {

// A keyring in memory that can be made unavailable or refuse writes. Calls may come from any thread; it
// counts those from threads other than its maker's (the real keyring must only be called on the interface
// thread).
class MemorySecrets : public SecretStore {
public:
    Status read(const std::string& service, const std::string& account, std::string& value) override {
        std::lock_guard lock(mutex_);
        ++reads;
        countForeignThread();
        if (!available) return Status::failed;
        const auto found = items.find({service, account});
        if (found == items.end()) return Status::notFound;
        value = found->second;
        return Status::ok;
    }
    Status write(const std::string& service, const std::string& account, const std::string& value) override {
        std::lock_guard lock(mutex_);
        ++writes;
        countForeignThread();
        if (!available || failWrites) return Status::failed;
        items[{service, account}] = value;
        return Status::ok;
    }
    std::string item(const std::string& service, const std::string& account) const {
        std::lock_guard lock(mutex_);
        const auto found = items.find({service, account});
        return found == items.end() ? std::string() : found->second;
    }

    std::map<std::pair<std::string, std::string>, std::string> items;
    std::atomic<bool> available{true};
    std::atomic<bool> failWrites{false};
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> foreignThreadCalls{0};

private:
    void countForeignThread() {
        if (std::this_thread::get_id() != owner_) ++foreignThreadCalls;
    }

    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
};

} // namespace orvanel::test
