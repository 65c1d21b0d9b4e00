/*
 * Implements LoopbackBackend as handlers on an HTTPS LoopbackServer. One POST route dispatches on
 * the function name in the path, and one GET route serves the bytes of published releases at the
 * URLs that the download reply hands out. Tests change releases, accounts and the stall flag
 * through members and methods while handler threads read them, so handlers take mutex_ before
 * touching them. The server starts only after every route is registered. The destructor releases a
 * stalled alerts call before stopping the server, so the worker threads can finish.
 */
#include "support/LoopbackBackend.hpp"
#include "support/LoopbackZervClient.hpp"
#include "support/TestSupport.hpp"

#include <date/date.h>

#include <chrono>

#include "Acquisition/ZervClient.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Store/Sha256.hpp"
#include "Store/ArchiveTestSupport.hpp"

namespace quorla::test {

namespace {

void reply(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

} // namespace

LoopbackBackend::LoopbackBackend() {
    // The captured group is the function name. Alerts and onchain calls are dispatched before the
    // lock is taken: answerAlerts takes mutex_ itself and may wait while holding it, and
    // answerOnchain touches only atomics and fixtures.
    server_.server().Post(R"(/functions/v1/([a-z-]+))", [this](const httplib::Request& request,
                                                               httplib::Response& response) {
        const std::string function = request.matches[1];
        if (function == "zerv-alerts") return answerAlerts(request, response);
        if (function == "zerv-onchain") return answerOnchain(request, response);
        std::lock_guard lock(mutex_);
        if (function == "zerv-quotes") {
            ++quoteRequests;
            return reply(response, 200, Json{{"quotes", Json::array()}});
        }
        if (function != "zerv-device") return reply(response, 404, Json{{"error", "not_found"}});
        const auto body = Json::parse(request.body);
        // This is counted before the error check, so a refused manifest request still counts.
        if (body.value("action", "") == "manifest") ++manifestRequests;
        // While manifestError is set, every zerv-device call gets 503 with that text, whether it
        // asks for the manifest or for downloads.
        if (manifestError) return reply(response, 503, Json{{"error", *manifestError}});
        if (body["action"] == "manifest") {
            Json assets = Json::array();
            for (const auto& release : releases) assets.push_back(release.entry);
            return reply(response, 200, Json{{"version", 1}, {"assets", assets}});
        }
        // Any other action is handled as a download request. Each wanted id is matched against
        // every release, so an id published twice yields two entries and an unknown id yields
        // none.
        downloadBatchSizes.push_back(body["assets"].size());
        Json downloads = Json::array();
        for (const auto& wanted : body["assets"])
            for (const auto& release : releases)
                if (release.entry.assetID == wanted["id"])
                    downloads.push_back({{"id", release.entry.assetID},
                                         {"revision", release.entry.revision},
                                         {"bytes", release.entry.bytes},
                                         {"url", server_.url("/storage/v1/object/sign/zerv-history/" +
                                                             release.entry.revision + "?token=t")}});
        reply(response, 200, Json{{"downloads", downloads}});
    });
    // The first release whose revision matches is served. Its bytes differ from the described body
    // when publish corrupted them.
    server_.server().Get(R"(/storage/v1/object/sign/zerv-history/([0-9a-f]+))",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             std::lock_guard lock(mutex_);
                             for (const auto& release : releases)
                                 if (release.entry.revision == request.matches[1]) {
                                     response.set_content(release.served, "application/octet-stream");
                                     return;
                                 }
                             response.status = 404;
                         });
    server_.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
        reply(response, 200, Json{{"connected", false}, {"paused", false}, {"enabled", true}});
    });
    server_.start();
}

LoopbackBackend::~LoopbackBackend() {
    release();
    server_.stop();
}

void LoopbackBackend::answerOnchain(const httplib::Request& request, httplib::Response& response) {
    const auto body = Json::parse(request.body);
    // The time ten minutes before now, cut to whole seconds and written as ISO-8601 UTC. For
    // example, 12:00:00.7 gives 11:50:00Z.
    const auto observed = [] {
        const auto moment = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                            std::chrono::minutes(10);
        return date::format("%FT%TZ", moment);
    }();
    if (body.value("action", "") == "report") {
        ++onchainReportRequests;
        auto report = Json::parse(readFile(fixturePath("onchain/report.json")));
        for (auto& row : report["rows"])
            if (!row["stale"].get<bool>()) row["observedAt"] = observed;
        return reply(response, 200, report);
    }
    // Any action other than report is answered as a detail request, and the requested network and
    // address are copied into the fixture row.
    ++onchainDetailRequests;
    auto detail = Json::parse(readFile(fixturePath("onchain/detail-solana.json")));
    detail["row"]["network"] = body.at("network");
    detail["row"]["address"] = body.at("address");
    detail["row"]["observedAt"] = observed;
    reply(response, 200, detail);
}

std::shared_ptr<ZervClient> LoopbackBackend::client() const { return loopbackZervClient(server_); }

void LoopbackBackend::publish(const Asset& asset, bool corrupt) {
    const auto body = snapshotBody(asset);
    Release release{releaseOf(asset, body), body};
    // Flipping the lowest bit of the middle byte keeps the length, but the served bytes no longer
    // match the body the entry was made from.
    if (corrupt) release.served[release.served.size() / 2] ^= 1;
    std::lock_guard lock(mutex_);
    releases.push_back(release);
}

void LoopbackBackend::answerAlerts(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    const std::string device = request.get_header_value("X-Orvanel-Device");
    const auto body = Json::parse(request.body, nullptr, false);
    // Every call is recorded before any stall or planned reply is applied, including calls without
    // a device header. A body that is not JSON parses to a discarded value instead of throwing.
    alertsCalls_.push_back({device, request.get_header_value("Authorization"), body});
    // While stalled_ is set, the handler thread waits here; release() clears the flag and
    // notifies.
    released_.wait(lock, [this] { return !stalled_; });
    if (plannedReply_) {
        response.status = plannedReply_->status;
        if (!plannedReply_->location.empty()) response.set_header("Location", server_.url(plannedReply_->location));
        response.set_content(plannedReply_->body, "application/json");
        return;
    }
    if (device.empty()) return reply(response, 401, Json{{"error", "device_required"}});
    // operator[] creates a default, disconnected account the first time a device key is seen.
    auto& account = accounts_[device];
    const std::string action = body.is_object() ? body.value("action", "") : "";
    if (action == "status") {
        return reply(response, 200,
                     Json{{"connected", account.connected},
                          {"paused", account.paused},
                          {"enabled", true},
                          {"preferences", account.preferences}});
    }
    if (action == "link") {
        if (body.value("acceptedTelegram", false) != true) return reply(response, 400, Json{{"error", "consent_required"}});
        // The code is the digest of the device key plus the number of codes issued so far, so a
        // repeated link request from the same device gets a new code.
        lastLinkCode_ = sha256DigestText(device + std::to_string(linkCodes_.size()));
        linkCodes_[lastLinkCode_] = device;
        return reply(response, 200,
                     Json{{"url", "https://" + std::string(ProductConfiguration::telegramHost) + "/" +
                                      std::string(ProductConfiguration::alertsBotHandle) + "?start=" + lastLinkCode_},
                          {"expiresIn", 600}});
    }
    if (action == "preferences") {
        // Preferences can be set only after pressStart has connected the account. The paused flag
        // is split into its own field, and the rest is stored as sent.
        if (!account.connected) return reply(response, 409, Json{{"error", "telegram_not_connected"}});
        auto preferences = body.at("preferences");
        account.paused = preferences.at("paused").get<bool>();
        preferences.erase("paused");
        account.preferences = preferences;
        return reply(response, 200, Json{{"ok", true}});
    }
    if (action == "disconnect") {
        account = {};
        return reply(response, 200, Json{{"ok", true}});
    }
    reply(response, 400, Json{{"error", "unknown_action"}});
}

void LoopbackBackend::pressStart(const std::string& code) {
    std::lock_guard lock(mutex_);
    // at() throws for a code that no link request issued.
    auto& account = accounts_[linkCodes_.at(code)];
    account.connected = true;
    account.preferences = Json::parse(kDefaultPreferences);
}

std::optional<LoopbackBackend::AlertsAccount> LoopbackBackend::account(const std::string& device) const {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(device);
    if (found == accounts_.end()) return std::nullopt;
    return found->second;
}

void LoopbackBackend::setAccount(const std::string& device, AlertsAccount account) {
    std::lock_guard lock(mutex_);
    accounts_[device] = std::move(account);
}

std::vector<LoopbackBackend::AlertsCall> LoopbackBackend::alertsCalls() const {
    std::lock_guard lock(mutex_);
    return alertsCalls_;
}

std::string LoopbackBackend::lastLinkCode() const {
    std::lock_guard lock(mutex_);
    return lastLinkCode_;
}

void LoopbackBackend::planAlertsReply(std::optional<PlannedReply> planned) {
    std::lock_guard lock(mutex_);
    plannedReply_ = std::move(planned);
}

void LoopbackBackend::stallAlerts() {
    std::lock_guard lock(mutex_);
    stalled_ = true;
}

// The lock is dropped before notify_all so that woken handlers can take mutex_ at once. The
// destructor also calls this, so a stalled handler cannot block server_.stop().
void LoopbackBackend::release() {
    {
        std::lock_guard lock(mutex_);
        stalled_ = false;
    }
    released_.notify_all();
}

} // namespace quorla::test
