/*
 * Tests the alerts feature: AlertPreferences validation and JSON mapping, the exact form a
 * Telegram link must have, and AlertsModel's refresh, link, save and disconnect operations against
 * a LoopbackBackend. AlertsFixture wires one model to that backend through a device key kept in
 * its own MemorySecrets keyring, a browser callback that records URLs, and a clock the test sets
 * by hand. Its run helper starts an operation and waits on operationFinished. Tests shape server
 * answers with planAlertsReply, read sent requests with alertsCalls and complete linking with
 * pressStart, then check the state, notice or error each answer leaves behind.
 */
#include "Models/AlertPreferences.hpp"
#include "Models/AlertsDeviceKey.hpp"
#include "Models/AlertsModel.hpp"
#include "Models/AlertsStatus.hpp"
#include "Models/Background.hpp"
#include "ModelTestSupport.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Store/ProductConfiguration.hpp"
#include "support/LoopbackBackend.hpp"

#include "App/MemorySecrets.hpp"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <regex>

namespace orvanel {
namespace {

using quorla::Json;
using Backend = quorla::test::LoopbackBackend;
using Clock = AlertsModel::Clock;

// The generic message shown whenever a reply cannot be trusted; several tables compare against it.
const std::string kConnectionCheck =
    "Could not confirm the latest Alerts status. Check your connection and refresh before trying again.";
// The bot handle from the product configuration, used to build the expected t.me links.
const std::string kBot(quorla::ProductConfiguration::alertsBotHandle);
// 64 characters mixing lower- and upper-case hex digits; tests use it as a well-formed link code
// and check that upper-case digits are accepted in links.
const std::string kHex64 = "0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789";

// A valid preference set by default; the two parameters let a row push quality or limit out of
// range.
Json preferencesJson(int quality = 80, int limit = 3) {
    return {{"minQuality", quality}, {"dailyLimit", limit}, {"earlyAlerts", false}, {"direction", "Bullish"},
            {"categories", {"Crypto", "Indexes"}}};
}

// Replaces one field of the valid set, so each table row breaks exactly one rule.
Json preferencesWith(const char* key, Json value) {
    auto json = preferencesJson();
    json[key] = std::move(value);
    return json;
}

// One window's worth of alerts state over the loopback backend, with its own keyring and browser.
struct AlertsFixture {
    // With no keyring passed, each fixture gets a fresh one and so acts as a separate computer
    // with its own key; passing one in lets a test preset keyring failures.
    explicit AlertsFixture(Backend& server, std::shared_ptr<test::MemorySecrets> secrets = nullptr)
        : backend(server), keyring(secrets ? secrets : std::make_shared<test::MemorySecrets>()) {
        test::application();
        // The model gets three dependencies: the backend over the loopback client with a device
        // key from this fixture's keyring, a browser opener that records the URL and returns
        // browserOpens, and a clock returning the fixture's now.
        model = std::make_unique<AlertsModel>(
            alertsBackend(backend.client(), std::make_shared<AlertsDeviceKey>(keyring)),
            [this](const QUrl& url) {
                opened.push_back(url);
                return browserOpens;
            },
            [this] { return now; });
        // Counts finished operations; run watches this count to know when its call has ended.
        QObject::connect(model.get(), &AlertsModel::operationFinished, [this] { ++finished; });
    }

    // Starts an operation and waits for it to end.
    void run(void (AlertsModel::*operation)()) {
        // The count is taken before starting, so a finish from an earlier operation cannot satisfy
        // the wait; the wait allows 30 seconds, and the model must be idle afterwards.
        const int before = finished;
        (model.get()->*operation)();
        ASSERT_TRUE(test::waitUntil([&] { return finished > before; }, 30000));
        EXPECT_FALSE(model->busy());
    }
    // Reads the device key straight from this fixture's fake keyring; empty if none was stored.
    std::string device() const { return keyring->item(AlertsDeviceKey::service(), AlertsDeviceKey::kAccount); }
    // Connects this computer's account through a link, as a user pressing Start would.
    void connect() {
        // The order matters: refresh verifies the account, consent enables linking, linkTelegram
        // asks for a link and opens it, pressStart completes it on the backend with the last code,
        // and the final refresh picks up the connected state.
        run(&AlertsModel::refresh);
        model->setAcceptedTelegram(true);
        run(&AlertsModel::linkTelegram);
        backend.pressStart(backend.lastLinkCode());
        run(&AlertsModel::refresh);
        ASSERT_TRUE(model->connected());
    }

    Backend& backend;
    std::shared_ptr<test::MemorySecrets> keyring;
    std::vector<QUrl> opened;
    bool browserOpens = true;
    // A fixed starting time; tests move it by hand to reach or pass a link's deadline.
    Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));
    int finished = 0;
    std::unique_ptr<AlertsModel> model;
};

TEST(AlertPreferences, ValidityEqualityAndJson) {
    // Each row edits a default AlertPreferences and states whether it is then valid: quality 49
    // fails while 100 passes, limits 0 and 21 fail, lower-case "both" fails, and empty, duplicated
    // or unknown categories fail while all four known ones pass.
    const struct {
        void (*edit)(AlertPreferences&);
        bool valid;
    } table[] = {
        {[](AlertPreferences&) {}, true},
        {[](AlertPreferences& p) { p.minQuality = 49; }, false},
        {[](AlertPreferences& p) { p.minQuality = 100; }, true},
        {[](AlertPreferences& p) { p.dailyLimit = 21; }, false},
        {[](AlertPreferences& p) { p.dailyLimit = 0; }, false},
        {[](AlertPreferences& p) { p.direction = "both"; }, false},
        {[](AlertPreferences& p) { p.direction = "Bearish"; }, true},
        {[](AlertPreferences& p) { p.categories.clear(); }, false},
        {[](AlertPreferences& p) { p.categories = {"Stocks", "Stocks"}; }, false},
        {[](AlertPreferences& p) { p.categories = {"Forex"}; }, false},
        {[](AlertPreferences& p) { p.categories = {"Commodities", "Indexes", "Crypto", "Stocks"}; }, true},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
        AlertPreferences preferences;
        table[i].edit(preferences);
        EXPECT_EQ(preferences.isValid(), table[i].valid) << "row " << i;
    }

    // Category order counts for equality: the default, which serialises as Stocks then Crypto,
    // differs from Crypto then Stocks.
    AlertPreferences reordered;
    reordered.categories = {"Crypto", "Stocks"};
    EXPECT_NE(reordered, AlertPreferences{});

    // "earlyAlerts" absent or null reads true; decoding does not judge validity; 65.5 is no integer.
    auto json = preferencesJson(49, 21);
    json.erase("earlyAlerts");
    auto decoded = json.get<AlertPreferences>();
    EXPECT_TRUE(decoded.earlyAlerts);
    EXPECT_EQ(decoded.minQuality, 49);
    EXPECT_FALSE(decoded.isValid());
    json["earlyAlerts"] = nullptr;
    EXPECT_TRUE(json.get<AlertPreferences>().earlyAlerts);
    // A fractional quality makes decoding throw; the next object has every field but categories,
    // apart from the optional earlyAlerts, and also throws.
    json["minQuality"] = 65.5;
    EXPECT_ANY_THROW(json.get<AlertPreferences>());
    EXPECT_ANY_THROW(Json::parse(R"({"minQuality":65,"dailyLimit":20,"direction":"Both"})").get<AlertPreferences>());
    // The defaults serialise as quality 65, limit 20, early alerts on, direction Both and
    // categories Stocks then Crypto.
    EXPECT_EQ(Json(AlertPreferences{}),
              Json::parse(R"({"minQuality":65,"dailyLimit":20,"earlyAlerts":true,"direction":"Both",
                              "categories":["Stocks","Crypto"]})"));
}

// Only the exact https link to the bot with a single start parameter of 64 hex digits is accepted;
// the rows refuse http, an explicit port, a fragment, user info, an extra parameter, a differently
// cased parameter name, 63 or 65 digits, a non-hex digit, another bot, dot segments in the path,
// another host and a leading space.
TEST(AlertsModel, TelegramLinksMustHaveTheExactForm) {
    const std::string start = "https://t.me/" + kBot + "?start=";
    const struct {
        std::string url;
        bool accepted;
    } table[] = {
        {start + kHex64, true},
        {start + std::string(64, 'F'), true},
        {"http://t.me/" + kBot + "?start=" + kHex64, false},
        {"https://t.me:443/" + kBot + "?start=" + kHex64, false},
        {start + kHex64 + "#top", false},
        {"https://user@t.me/" + kBot + "?start=" + kHex64, false},
        {start + kHex64 + "&x=1", false},
        {"https://t.me/" + kBot + "?Start=" + kHex64, false},
        {start + kHex64.substr(1), false},
        {start + kHex64 + "a", false},
        {start + kHex64.substr(1) + "g", false},
        {"https://t.me/OtherBot?start=" + kHex64, false},
        {"https://t.me/x/../" + kBot + "?start=" + kHex64, false},
        {"https://evil.example/" + kBot + "?start=" + kHex64, false},
        {" " + start + kHex64, false},
    };
    for (const auto& row : table) {
        const auto url = AlertsModel::telegramURL(row.url);
        EXPECT_EQ(url.has_value(), row.accepted) << row.url;
        if (url) {
            // An accepted link must come back as the same text, so the model does not normalise
            // it.
            EXPECT_EQ(url->toString().toStdString(), row.url);
        }
    }
    EXPECT_EQ(AlertsModel::botURL().toString().toStdString(), "https://t.me/" + kBot);
}

TEST(AlertsModel, AFreshComputerGetsItsOwnKeyAndTheDefaults) {
    Backend backend;
    AlertsFixture f(backend);
    f.run(&AlertsModel::refresh);
    EXPECT_TRUE(f.model->verified());
    EXPECT_FALSE(f.model->connected());
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->preferences(), AlertPreferences{});
    EXPECT_FALSE(f.model->dirty());
    EXPECT_FALSE(f.model->canLink()) << "consent first";
    f.model->setAcceptedTelegram(true);
    EXPECT_TRUE(f.model->canLink());

    const auto key = f.device();
    // The key made on first use is 64 lower-case hex characters.
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}"))) << key;
    // The second refresh reuses the stored key: both calls carry it as the device, with the same
    // bearer authorization and a status action, and the keyring still holds one item.
    f.run(&AlertsModel::refresh);
    const auto calls = backend.alertsCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.device, key);
        EXPECT_EQ(call.authorization, "Bearer sb_publishable_test");
        EXPECT_EQ(call.body, (Json{{"action", "status"}}));
    }
    EXPECT_EQ(f.keyring->items.size(), 1u);
    // The keyring item's service is the bundle identifier with ".alerts" appended.
    EXPECT_EQ(f.keyring->items.begin()->first.first, std::string(quorla::ProductConfiguration::bundleIdentifier) + ".alerts");
}

TEST(AlertsModel, TwoComputersHaveTwoAccounts) {
    Backend backend;
    // Two fixtures on one backend each make their own key, so connecting one leaves the other's
    // account unlinked.
    AlertsFixture first(backend), second(backend);
    first.connect();
    second.run(&AlertsModel::refresh);
    EXPECT_NE(first.device(), second.device());
    EXPECT_TRUE(first.model->connected());
    EXPECT_FALSE(second.model->connected());
    EXPECT_TRUE(backend.account(first.device())->connected);
    EXPECT_FALSE(backend.account(second.device())->connected);
}

TEST(AlertsModel, WithoutTheKeyringNothingIsSent) {
    Backend backend;
    // The two ways to be without a key: the keyring refuses reads, or it has no key and refuses
    // the write of a new one; either way the model reports the keyring error and stays unverified.
    for (const bool readFails : {true, false}) {
        auto keyring = std::make_shared<test::MemorySecrets>();
        keyring->available = !readFails;
        keyring->failWrites = !readFails; // the keyring has no key and refuses a new one
        AlertsFixture f(backend, keyring);
        f.run(&AlertsModel::refresh);
        EXPECT_FALSE(f.model->verified());
        EXPECT_EQ(f.model->error(), "Alerts need the system keyring to identify this computer. Unlock or set up a "
                                    "keyring, then refresh.");
    }
    // The backend is shared by both iterations, and neither sent it any alerts call.
    EXPECT_TRUE(backend.alertsCalls().empty());
}

TEST(AlertsModel, LinkingWaitsForTelegramThenConfirms) {
    Backend backend;
    AlertsFixture f(backend);
    f.run(&AlertsModel::refresh);
    f.model->setAcceptedTelegram(true);
    f.run(&AlertsModel::linkTelegram);
    // The link request carries the consent flag along with the action.
    EXPECT_EQ(backend.alertsCalls().back().body, (Json{{"action", "link"}, {"acceptedTelegram", true}}));
    ASSERT_EQ(f.opened.size(), 1u);
    // The browser receives the link built from the code the backend generated.
    EXPECT_EQ(f.opened.front().toString().toStdString(), "https://t.me/" + kBot + "?start=" + backend.lastLinkCode());
    EXPECT_TRUE(f.model->waitingForTelegram());
    // The pending deadline is 600 seconds after the fixture's clock when the link was made.
    EXPECT_EQ(f.model->pendingUntil(), f.now + std::chrono::seconds(600));
    EXPECT_EQ(f.model->notice(), "Press Start in Telegram to finish connecting. Keep this window open; it will "
                                 "confirm the connection automatically.");

    // Not yet pressed: still waiting.
    f.now += std::chrono::seconds(5);
    // Five seconds later, before Start is pressed, a refresh keeps the model waiting.
    f.run(&AlertsModel::refresh);
    EXPECT_TRUE(f.model->waitingForTelegram());

    backend.pressStart(backend.lastLinkCode());
    f.run(&AlertsModel::refresh);
    EXPECT_TRUE(f.model->connected());
    EXPECT_EQ(f.model->notice(), "Telegram connected. Send /test to @" + kBot + " to check delivery.");
    EXPECT_FALSE(f.model->waitingForTelegram());
    EXPECT_FALSE(f.model->pendingUntil());
    EXPECT_FALSE(f.model->acceptedTelegram()) << "a later link asks for consent again";
}

TEST(AlertsModel, ALinkExpiresAtItsMoment) {
    Backend backend;
    AlertsFixture f(backend);
    f.run(&AlertsModel::refresh);
    f.model->setAcceptedTelegram(true);
    f.run(&AlertsModel::linkTelegram);
    // Moving the clock exactly to the deadline counts as expired, so the deadline itself is no
    // longer valid.
    f.now = *f.model->pendingUntil();
    f.run(&AlertsModel::refresh);
    EXPECT_EQ(f.model->notice(), "The Telegram link expired. Create a new link below.");
    EXPECT_FALSE(f.model->waitingForTelegram());
    EXPECT_FALSE(f.model->pendingUntil());
}

// A link reply needs a URL of the exact link form and an integer expiresIn from 1 to 600; 0, 601,
// 60.5 and the string "60" are refused, as is a plain http URL, and a refused reply opens no
// browser and shows the connection-check error.
TEST(AlertsModel, LinkRepliesAreChecked) {
    Backend backend;
    const std::string good = "https://t.me/" + kBot + "?start=" + kHex64;
    const struct {
        std::string url;
        Json expiresIn;
        bool accepted;
    } table[] = {
        {good, 1, true},      {good, 600, true},     {good, 0, false},   {good, 601, false},
        {good, 60.5, false},  {good, "60", false},   {"http://t.me/" + kBot + "?start=" + kHex64, 600, false},
    };
    for (const auto& row : table) {
        AlertsFixture f(backend);
        f.run(&AlertsModel::refresh);
        f.model->setAcceptedTelegram(true);
        // The planned reply replaces the backend's answer and stays in force until cleared, so it
        // is cleared straight after the link call.
        backend.planAlertsReply(Backend::PlannedReply{200, Json{{"url", row.url}, {"expiresIn", row.expiresIn}}.dump()});
        f.run(&AlertsModel::linkTelegram);
        backend.planAlertsReply(std::nullopt);
        EXPECT_EQ(f.model->waitingForTelegram(), row.accepted) << row.url << " " << row.expiresIn;
        EXPECT_EQ(f.opened.size(), row.accepted ? 1u : 0u);
        if (!row.accepted) {
            EXPECT_EQ(f.model->error(), kConnectionCheck);
        }
    }

    // A desktop without a browser leaves nothing pending.
    AlertsFixture f(backend);
    // The browser callback reports failure, so the model shows the browser error and keeps no
    // pending link.
    f.browserOpens = false;
    f.run(&AlertsModel::refresh);
    f.model->setAcceptedTelegram(true);
    f.run(&AlertsModel::linkTelegram);
    EXPECT_EQ(f.model->error(), "Could not open your browser. Set a default browser in your desktop settings, then "
                                "refresh and try again.");
    EXPECT_FALSE(f.model->waitingForTelegram());
    EXPECT_FALSE(f.model->pendingUntil());
    EXPECT_FALSE(f.model->connected());
}

// A status reply must carry boolean connected, paused and enabled; when connected, its preferences
// must be present and valid, though earlyAlerts may be missing, while a not-connected reply is
// accepted even with invalid preferences.
TEST(AlertsModel, StatusRepliesAreChecked) {
    Backend backend;
    const auto status = [](Json preferences, bool connected = true) {
        return Json{{"connected", connected}, {"paused", false}, {"enabled", true}, {"preferences", preferences}};
    };
    auto early = preferencesJson();
    early.erase("earlyAlerts");
    const struct {
        Json reply;
        bool accepted;
    } table[] = {
        {status(preferencesJson()), true},
        {status(early), true},
        {status(nullptr), false},
        {status(preferencesJson(49)), false},
        {status(preferencesJson(80, 21)), false},
        {status(preferencesWith("direction", "bullish")), false},
        {status(preferencesWith("categories", Json::array())), false},
        {status(preferencesWith("categories", {"Stocks", "Stocks"})), false},
        {status(preferencesWith("categories", {"Bonds"})), false},
        {status(preferencesJson(49), false), true}, // not connected: accepted as it is
        {Json{{"connected", false}, {"paused", false}}, false},
        {Json{{"connected", false}, {"enabled", true}}, false},
        {Json{{"paused", false}, {"enabled", true}}, false},
        {Json{{"connected", 0}, {"paused", false}, {"enabled", true}}, false},
    };
    for (const auto& row : table) {
        AlertsFixture f(backend);
        backend.planAlertsReply(Backend::PlannedReply{200, row.reply.dump()});
        f.run(&AlertsModel::refresh);
        EXPECT_EQ(f.model->verified(), row.accepted) << row.reply.dump();
        // Accepted replies leave no error; refused ones show the connection check and store no
        // status.
        EXPECT_EQ(f.model->error(), row.accepted ? std::nullopt : std::optional(kConnectionCheck));
        if (!row.accepted) {
            EXPECT_FALSE(f.model->status());
        }
    }
    // A reply without earlyAlerts reads it as true, while the other fields keep the reply's
    // values.
    backend.planAlertsReply(Backend::PlannedReply{200, status(early).dump()});
    AlertsFixture f(backend);
    f.run(&AlertsModel::refresh);
    EXPECT_TRUE(f.model->preferences().earlyAlerts);
    EXPECT_EQ(f.model->preferences().minQuality, 80);

    // Not connected with invalid preferences: both copies take them, and nothing can be saved.
    backend.planAlertsReply(Backend::PlannedReply{200, status(preferencesJson(49), false).dump()});
    f.run(&AlertsModel::refresh);
    EXPECT_EQ(f.model->preferences().minQuality, 49);
    EXPECT_FALSE(f.model->dirty());
    EXPECT_FALSE(f.model->canSave());

    // A failed reload keeps the last status but reads as not connected until the next good one.
    backend.planAlertsReply(Backend::PlannedReply{200, status(preferencesJson()).dump()});
    f.run(&AlertsModel::refresh);
    ASSERT_TRUE(f.model->connected());
    backend.planAlertsReply(Backend::PlannedReply{200, status(nullptr).dump()});
    f.run(&AlertsModel::refresh);
    // connected() reads false here while the kept status still says connected, so it depends on
    // the last reply having been accepted.
    EXPECT_FALSE(f.model->connected());
    ASSERT_TRUE(f.model->status());
    EXPECT_TRUE(f.model->status()->connected);
}

// Each failure maps to its message: the error field or status picks the text, a 403 with a
// non-JSON body gets the same credentials message as 401, and a non-JSON 200, a status lacking
// enabled or a body of over two million bytes gives the connection check; the 302's body is itself
// a valid status but is not used.
TEST(AlertsModel, FailuresHaveTheirMessages) {
    Backend backend;
    const struct {
        Backend::PlannedReply reply;
        std::string message;
    } table[] = {
        {{500, R"({"error":"request_failed"})"}, "Could not complete that request. Refresh and try again."},
        {{503, R"({"error":"alerts_not_enabled"})"},
         "Alerts setup is temporarily unavailable. Please refresh in a moment."},
        {{409, R"({"error":"telegram_not_connected"})"}, "Connect Telegram before saving preferences."},
        {{401, R"({"error":"invalid_key"})"},
         "The alerts service did not accept this app's credentials. Update Orvanel, then refresh."},
        {{403, "denied"}, "The alerts service did not accept this app's credentials. Update Orvanel, then refresh."},
        {{200, "<html>"}, kConnectionCheck},
        {{200, R"({"connected":false,"paused":false})"}, kConnectionCheck},
        {{200, std::string(2'000'001, ' ')}, kConnectionCheck},
        {{302, R"({"connected":false,"paused":false,"enabled":true})", "/elsewhere"},
         "Could not complete that request. Refresh and try again."},
    };
    for (const auto& row : table) {
        AlertsFixture f(backend);
        // A good refresh first, so each row shows the failure clearing verified, connected and
        // canLink, and the next refresh, with the plan cleared, restoring verified and removing
        // the error.
        f.run(&AlertsModel::refresh);
        ASSERT_TRUE(f.model->verified());
        backend.planAlertsReply(row.reply);
        f.run(&AlertsModel::refresh);
        backend.planAlertsReply(std::nullopt);
        EXPECT_EQ(f.model->error(), row.message) << row.reply.status << " " << row.reply.body.substr(0, 40);
        EXPECT_FALSE(f.model->verified());
        EXPECT_FALSE(f.model->connected());
        EXPECT_FALSE(f.model->canLink());
        f.run(&AlertsModel::refresh);
        EXPECT_TRUE(f.model->verified());
        EXPECT_FALSE(f.model->error());
    }
}

TEST(AlertsModel, SavingSendsThePreferencesWithThePauseFlag) {
    Backend backend;
    AlertsFixture f(backend);
    f.connect();
    // Freshly connected with no edits, there is nothing to save.
    EXPECT_FALSE(f.model->canSave());
    auto edited = f.model->preferences();
    edited.minQuality = 70;
    edited.dailyLimit = 5;
    edited.categories = {"Crypto", "Stocks"};
    f.model->setPreferences(edited);
    f.model->setPaused(true);
    EXPECT_TRUE(f.model->dirty());
    ASSERT_TRUE(f.model->canSave());
    f.run(&AlertsModel::save);
    // The save sends the preferences with paused merged in and is followed by a status refresh, so
    // the save is the second-to-last call.
    EXPECT_EQ(backend.alertsCalls().at(backend.alertsCalls().size() - 2).body,
              Json::parse(R"({"action":"preferences","preferences":{"minQuality":70,"dailyLimit":5,
                  "earlyAlerts":true,"direction":"Both","categories":["Crypto","Stocks"],"paused":true}})"));
    EXPECT_EQ(backend.alertsCalls().back().body, (Json{{"action", "status"}}));
    EXPECT_EQ(f.model->notice(), "Alert preferences saved. Telegram alerts are paused.");
    EXPECT_FALSE(f.model->dirty());
    EXPECT_TRUE(f.model->paused());
    EXPECT_EQ(f.model->preferences(), edited);
    EXPECT_TRUE(backend.account(f.device())->paused);

    f.model->setPaused(false);
    f.run(&AlertsModel::save);
    // With the pause off, the notice loses its paused sentence.
    EXPECT_EQ(f.model->notice(), "Alert preferences saved.");

    // The backend's refusal keeps the edit, which still differs from the saved copy.
    edited.direction = "Bearish";
    f.model->setPreferences(edited);
    backend.planAlertsReply(Backend::PlannedReply{409, R"({"error":"telegram_not_connected"})"});
    f.run(&AlertsModel::save);
    backend.planAlertsReply(std::nullopt);
    EXPECT_EQ(f.model->error(), "Connect Telegram before saving preferences.");
    EXPECT_EQ(f.model->preferences().direction, "Bearish");
    EXPECT_TRUE(f.model->dirty());
}

TEST(AlertsModel, EditsSurviveAReloadUnlessTheConnectionChanges) {
    Backend backend;
    AlertsFixture f(backend);
    f.connect();
    auto edited = f.model->preferences();
    edited.categories = {"Crypto", "Stocks"}; // the same set in another order is an edit
    f.model->setPreferences(edited);
    ASSERT_TRUE(f.model->dirty());
    // A refresh keeps an unsaved edit while the connection stays the same.
    f.run(&AlertsModel::refresh);
    EXPECT_EQ(f.model->preferences(), edited);
    EXPECT_TRUE(f.model->dirty());

    backend.setAccount(f.device(), {}); // disconnected elsewhere
    f.run(&AlertsModel::refresh);
    // Once the account is no longer connected, the edit is dropped and the preferences return to
    // the defaults.
    EXPECT_EQ(f.model->preferences(), AlertPreferences{});
    EXPECT_FALSE(f.model->dirty());
}

TEST(AlertsModel, DisconnectReturnsToTheUnlinkedState) {
    Backend backend;
    AlertsFixture f(backend);
    f.connect();
    f.run(&AlertsModel::disconnect);
    const auto calls = backend.alertsCalls();
    // Disconnecting is also followed by a status call, so the disconnect is the second-to-last
    // call.
    EXPECT_EQ(calls.at(calls.size() - 2).body, (Json{{"action", "disconnect"}}));
    EXPECT_EQ(f.model->notice(), "Telegram disconnected. Alerts are no longer sent to Telegram.");
    EXPECT_TRUE(f.model->verified());
    EXPECT_FALSE(f.model->connected());
    EXPECT_FALSE(backend.account(f.device())->connected);

    // Only a connected, idle model disconnects.
    const auto before = backend.alertsCalls().size();
    // Already disconnected, the call returns at once without going busy or contacting the backend.
    f.model->disconnect();
    EXPECT_FALSE(f.model->busy());
    EXPECT_EQ(backend.alertsCalls().size(), before);
}

TEST(AlertsModel, OneOperationAtATimeAndAClosedModelStopsItsCall) {
    Backend backend;
    auto f = std::make_unique<AlertsFixture>(backend);
    f->run(&AlertsModel::refresh);
    // The backend holds its replies until release, so the next refresh stays busy.
    backend.stallAlerts();
    f->model->refresh();
    EXPECT_TRUE(f->model->busy());
    int changes = 0;
    QObject::connect(f->model.get(), &AlertsModel::changed, [&] { ++changes; });
    // While busy, a second refresh and a link request are ignored; only the consent change emits
    // changed.
    f->model->refresh();
    f->model->setAcceptedTelegram(true);
    f->model->linkTelegram();
    EXPECT_EQ(changes, 1) << "only the consent changed";
    // The window closes while the call hangs: the call stops and nothing arrives afterwards.
    ASSERT_TRUE(test::waitUntil([&] { return backend.alertsCalls().size() == 2; }));
    f.reset();
    backend.release();
    // The condition is never true, so this only runs the event loop for 200 ms, giving any late
    // call time to appear.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(backend.alertsCalls().size(), 2u);
}

TEST(AlertsModel, NeitherKeyNorLinkCodeAppearInTexts) {
    Backend backend;
    // Standard error is captured over the whole flow, so log output is checked along with the
    // shown texts.
    testing::internal::CaptureStderr();
    std::vector<std::string> texts;
    std::string key;
    {
        AlertsFixture f(backend);
        QObject::connect(f.model.get(), &AlertsModel::changed, [&] {
            // Every error and notice the model shows is collected on each change.
            if (f.model->error()) texts.push_back(*f.model->error());
            if (f.model->notice()) texts.push_back(*f.model->notice());
        });
        f.connect();
        f.run(&AlertsModel::disconnect);
        // A link the model refuses, and one the browser cannot open.
        f.model->setAcceptedTelegram(true);
        // An expiresIn of 0 makes the model refuse this link.
        backend.planAlertsReply(Backend::PlannedReply{
            200, Json{{"url", "https://t.me/" + kBot + "?start=" + kHex64}, {"expiresIn", 0}}.dump()});
        f.run(&AlertsModel::linkTelegram);
        backend.planAlertsReply(std::nullopt);
        f.run(&AlertsModel::refresh);
        f.browserOpens = false;
        f.run(&AlertsModel::linkTelegram);
        key = f.device();
    }
    const std::string output = testing::internal::GetCapturedStderr();
    // At least four collected texts shows the flow actually produced messages to check.
    ASSERT_GE(texts.size(), 4u);
    // The device key, the backend's last link code and kHex64 are each 64 characters long, and
    // none may appear in standard error or any shown text.
    for (const auto& secret : {key, backend.lastLinkCode(), kHex64}) {
        ASSERT_EQ(secret.size(), 64u);
        EXPECT_EQ(output.find(secret), std::string::npos);
        for (const auto& text : texts) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
}

// The key on a real Secret Service, asked for on the waiting pool as the window's calls do;
// tests/keyring/in-keyring-session runs this in a throw-away keyring.
TEST(AlertsDeviceKey, RealKeyringFromTheWaitingPool) {
    if (!std::getenv("ORVANEL_TEST_KEYRING")) GTEST_SKIP() << "no Secret Service session (set ORVANEL_TEST_KEYRING to run)";
    test::application();
    // The keyring object is shared by two device keys made in turn on the waiting background pool:
    // the first makes and stores a key, the second must read the same one back.
    const auto keyring = std::make_shared<SystemKeyring>();
    std::string made, read;
    std::atomic<bool> done{false};
    startBackgroundJob(BackgroundPool::waiting, [&] {
        made = std::make_shared<AlertsDeviceKey>(keyring)->value();
        read = std::make_shared<AlertsDeviceKey>(keyring)->value();
        done = true;
    });
    // The interface thread keeps its event loop running meanwhile, as it does in the application.
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }, 30000));
    EXPECT_TRUE(std::regex_match(made, std::regex("[0-9a-f]{64}"))) << made.size();
    EXPECT_EQ(read, made) << "made once, then kept";

    const QStringList item{QStringLiteral("server"), QString::fromStdString(AlertsDeviceKey::service()),
                           QStringLiteral("user"), QString::fromLatin1(AlertsDeviceKey::kAccount)};
    const auto secretTool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("secret-tool"), arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.readAllStandardOutput().toStdString();
    };
    // secret-tool finds the key under the AlertsDeviceKey service and account, and the item is
    // then cleared.
    EXPECT_EQ(secretTool(QStringList{QStringLiteral("lookup")} + item), made);
    secretTool(QStringList{QStringLiteral("clear")} + item);
}

} // namespace
} // namespace orvanel
