/*
 * Checks DailyRefreshState, which records the attempts made at the current daily slot. shouldRun
 * weighs the settings, the clock and the recorded slot, attempt count and retry time to decide
 * whether a run is due. begin and finish bracket one run and update its counters, retry time and
 * completed slot. load and save keep the state in a JSON file.
 */
#include "Acquisition/DailyRefreshState.hpp"
#include "Acquisition/SyncSummary.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

using namespace quorla;

namespace {

// Midnight in New York on 2024-01-15 (05:00 UTC), the slot of every instant of that New York day.
const Date kSlot = Date::fromUnixSeconds(1'705'294'800);
// New York has no clock change in January, so the previous slot is exactly one day earlier.
const Date kPreviousSlot = kSlot.addingSeconds(-86'400);

} // namespace

TEST(DailyRefreshState, ShouldRunDecisions) {
    const DailyRefreshSettings enabled;
    auto disabled = enabled;
    disabled.enabled = false;
    auto startsLater = enabled;
    startsLater.startsAt = kSlot.addingSeconds(1);
    // Two hours into the New York day, so the slot of now is kSlot.
    const Date now = kSlot.addingSeconds(7200);

    // Builds a state that has already attempted the current slot the given number of times.
    auto sameSlot = [&](int attempts, std::optional<Date> retryAfter) {
        DailyRefreshState state;
        state.attemptedSlot = kSlot;
        state.attempts = attempts;
        state.retryAfter = retryAfter;
        return state;
    };
    DailyRefreshState completed;
    completed.lastCompletedSlot = kSlot;
    // Three attempts and a future retry time, but recorded for the previous slot, so the new slot
    // starts counting afresh.
    DailyRefreshState newSlotWaiting = sameSlot(3, now.addingSeconds(600));
    newSlotWaiting.attemptedSlot = kPreviousSlot;

    struct Case {
        const char* name;
        DailyRefreshSettings settings;
        DailyRefreshState state;
        Date at;
        bool run;
    };
    // The cases give the rules. A disabled setting, or a slot before startsAt, never runs, and a
    // completed slot never runs again. Within one slot a run waits until retryAfter is reached or
    // absent, and three attempts stop it even past the retry time.
    const Case cases[] = {
        {"nothing ran yet", enabled, {}, now, true},
        {"disabled", disabled, {}, now, false},
        {"slot before the start", startsLater, {}, now, false},
        {"slot completed", enabled, completed, now, false},
        {"new slot, retry time ahead", enabled, newSlotWaiting, now, true},
        {"attempt 1, before retry time", enabled, sameSlot(1, now.addingSeconds(1)), now, false},
        {"attempt 2, before retry time", enabled, sameSlot(2, now.addingSeconds(1)), now, false},
        {"attempt 1, at retry time", enabled, sameSlot(1, now), now, true},
        {"attempt 2, after retry time", enabled, sameSlot(2, now.addingSeconds(-1)), now, true},
        {"attempt 2, no retry time", enabled, sameSlot(2, std::nullopt), now, true},
        {"three attempts", enabled, sameSlot(3, now.addingSeconds(-3600)), now, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.state.shouldRun(c.settings, c.at), c.run) << c.name;
}

TEST(DailyRefreshState, BeginAndFinishARun) {
    DailyRefreshState state;
    state.attemptedSlot = kPreviousSlot;
    state.attempts = 3;
    state.errors = {"old"};
    const Date start = kSlot.addingSeconds(60);
    // begin on a different slot resets attempts to 1, clears the old errors and books a retry one
    // hour after the start.
    state.begin(kSlot, start, 15);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.attemptedSlot, kSlot);
    EXPECT_EQ(state.attemptedAt, start);
    EXPECT_FALSE(state.finishedAt);
    EXPECT_EQ(state.retryAfter, start.addingSeconds(3600));
    EXPECT_EQ(state.total, 15);
    EXPECT_TRUE(state.errors.empty());
    EXPECT_EQ(state.message, "Starting the daily import");

    const Date end = start.addingSeconds(900);
    // completed counts downloaded, current and failed items, 4 + 10 + 1 = 15. Because one item
    // failed, the slot stays incomplete and the retry moves to one hour after the finish.
    state.finish(SyncSummary{4, 10, {"AAPL: failed"}}, end);
    EXPECT_EQ(state.completed, 15);
    EXPECT_EQ(state.message, "4 downloaded · 10 current · 1 failed");
    EXPECT_EQ(state.retryAfter, end.addingSeconds(3600));
    EXPECT_FALSE(state.lastCompletedSlot);
    EXPECT_EQ(state.finishedAt, end);
    EXPECT_EQ(state.errors, std::vector<std::string>{"AAPL: failed"});

    // A second begin on the same slot counts attempts up instead of resetting them.
    state.begin(kSlot, end.addingSeconds(3600), 15);
    EXPECT_EQ(state.attempts, 2);
    // A run without errors marks the slot complete and clears the retry time, so shouldRun later
    // that day is false.
    state.finish(SyncSummary{14, 1, {}}, end.addingSeconds(4000));
    EXPECT_EQ(state.lastCompletedSlot, kSlot);
    EXPECT_FALSE(state.retryAfter);
    EXPECT_EQ(state.total, 15);
    EXPECT_FALSE(state.shouldRun(DailyRefreshSettings(), end.addingSeconds(5000)));
}

TEST(DailyRefreshState, FileRoundTripAndDefaults) {
    test::TempDir temp;
    // Unlike the settings file, a missing state file loads as the default state.
    EXPECT_EQ(DailyRefreshState::load(temp.path()), DailyRefreshState());
    EXPECT_EQ(DailyRefreshState().message, "No daily refresh has run yet");

    DailyRefreshState state;
    state.begin(kSlot, Date{726'987'654.123456789}, 3);
    state.finish(SyncSummary{1, 1, {"X: broken"}}, Date{726'987'999.987654321});
    state.save(temp.path());
    EXPECT_EQ(DailyRefreshState::load(temp.path()), state);
    const auto stored = Json::parse(test::readFile(DailyRefreshState::url(temp.path())));
    EXPECT_EQ(stored["attemptedAt"].get<double>(), 726'987'654.123456789);
    // Empty optionals are left out of the file rather than written as null.
    EXPECT_FALSE(stored.contains("lastCompletedSlot"));

    test::writeFile(DailyRefreshState::url(temp.path()),
                    R"({"attempts":0,"completed":0,"total":0,"message":"m","errors":[]})");
    // Every optional date may be missing, but errors is required: the next file lacks it and fails
    // to load.
    const auto minimal = DailyRefreshState::load(temp.path());
    EXPECT_FALSE(minimal.attemptedSlot || minimal.attemptedAt || minimal.finishedAt || minimal.retryAfter ||
                 minimal.lastCompletedSlot);
    test::writeFile(DailyRefreshState::url(temp.path()), R"({"attempts":0,"completed":0,"total":0,"message":"m"})");
    EXPECT_THROW(DailyRefreshState::load(temp.path()), Json::exception);

    // The state file is never written into a missing folder.
    EXPECT_THROW(DailyRefreshState().save(temp / "missing"), std::filesystem::filesystem_error);
}
