#pragma once

#include "support/LoopbackServer.hpp"

#include "Store/SharedAssetRevision.hpp"
#include "Support/Json.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorla {
class ZervClient;
}

namespace quorla::test {

// The backend over HTTPS on 127.0.0.1: the shared-history manifest and downloads ("zerv-device") with
// their signed objects, the quotes report ("zerv-quotes") and the alerts service ("zerv-alerts"), which
// keeps one account per device key (header "X-Orvanel-Device") and refuses calls without one.
class LoopbackBackend {
public:
    struct Release {
        SharedAssetRevision entry;
        std::string served;
    };
    // One alerts account as the service keeps it.
    struct AlertsAccount {
        bool connected = false;
        bool paused = false;
        Json preferences; // null until Telegram is connected
    };
    // A reply that replaces the service's own answers to "zerv-alerts" while it is set.
    struct PlannedReply {
        int status = 200;
        std::string body;
        std::string location; // a path on this server for a redirect
    };
    // One call of "zerv-alerts" as it arrived.
    struct AlertsCall {
        std::string device;
        std::string authorization;
        Json body;
    };

    LoopbackBackend();
    ~LoopbackBackend();

    // A client of this server that trusts its certificate, with a publishable credential.
    std::shared_ptr<ZervClient> client() const;
    std::string url(const std::string& path = "") const { return server_.url(path); }

    // The onchain feed ("zerv-onchain"): the fixture report, and the fixture history for any token asked
    // for, every snapshot observed ten minutes before the call so that none is stale.
    std::atomic<int> onchainReportRequests{0};
    std::atomic<int> onchainDetailRequests{0};

    // Shared history.
    void publish(const Asset& asset, bool corrupt = false);
    std::vector<Release> releases;
    std::vector<std::size_t> downloadBatchSizes;
    std::optional<std::string> manifestError;
    std::atomic<int> manifestRequests{0};
    std::atomic<int> quoteRequests{0};

    // Alerts. The link's code connects the account that asked for it, as pressing Start would.
    static constexpr const char* kDefaultPreferences =
        R"({"minQuality":65,"dailyLimit":20,"earlyAlerts":true,"direction":"Both","categories":["Stocks","Crypto"]})";
    void pressStart(const std::string& code);
    std::optional<AlertsAccount> account(const std::string& device) const;
    void setAccount(const std::string& device, AlertsAccount account);
    std::vector<AlertsCall> alertsCalls() const;
    std::string lastLinkCode() const;
    void planAlertsReply(std::optional<PlannedReply> reply);
    // Holds every "zerv-alerts" answer back until release() (or the backend's end).
    void stallAlerts();
    void release();

private:
    void answerAlerts(const httplib::Request& request, httplib::Response& response);
    void answerOnchain(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex mutex_;
    std::map<std::string, AlertsAccount> accounts_;
    std::map<std::string, std::string> linkCodes_; // code → device
    std::vector<AlertsCall> alertsCalls_;
    std::string lastLinkCode_;
    std::optional<PlannedReply> plannedReply_;
    bool stalled_ = false;
    std::condition_variable released_;
    LoopbackServer server_{LoopbackServer::Scheme::https};
};

} // namespace quorla::test
