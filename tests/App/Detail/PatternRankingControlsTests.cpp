/*
 * Checks which rankings and minimum scores are offered, and how the PatternRankingControls widget
 * drives an AppModel. Picking a ranking or a minimum writes it to the model, which re-sorts and
 * filters its rows. The minimum picker appears only for agreement rankings. When the model changes
 * elsewhere, both pickers and the caption follow it without writing back.
 */
#include "Detail/PatternRankingControls.hpp"
#include "Models/AppModel.hpp"

#include "DetailFixtures.hpp"
#include "support/TestSupport.hpp"

#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanel {
namespace {

using quorla::SignalRanking;
using test::ChartFixture;

// An asset whose five analogs end up or down as `falls` says, equally weighted.
quorla::ScreenResult result(const std::string& symbol, std::vector<bool> falls) {
    ChartFixture f;
    f.asset.symbol = symbol;
    // A true entry ends that analog 10% down at 0.9, a false one 10% up at 1.1. The agreement is
    // then rebuilt so each analog weighs a fifth.
    for (std::size_t i = 0; i < falls.size(); ++i) f.pattern.matches[i].forwardPath.back() = falls[i] ? 0.9 : 1.1;
    f.setAgreement({1, 1, 1, 1, 1});
    return quorla::ScreenResult(f.asset, f.pattern, std::nullopt, {});
}

QStringList items(const QComboBox& picker) {
    QStringList list;
    for (int i = 0; i < picker.count(); ++i) list << picker.itemText(i);
    return list;
}

void pick(QComboBox& picker, const QString& text) {
    const int index = picker.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker.setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which the controls listen for, so the helper
    // emits it to act like a user's choice.
    emit picker.activated(index);
}

std::vector<std::string> symbols(AppModel& model) {
    std::vector<std::string> list;
    for (const auto& row : model.filtered()) list.push_back(row.asset().symbol);
    return list;
}

TEST(PatternRankingControls, OfferedModes) {
    const std::vector<quorla::ScreenResult> plain{result("A", {true, true, true, true, true})};
    // Without any signal, only forecast return and the two agreement rankings are offered.
    EXPECT_EQ(offeredRankings(plain, SignalRanking::expectedReturn),
              (std::vector{SignalRanking::expectedReturn, SignalRanking::bullishAgreement,
                           SignalRanking::bearishAgreement}));
    // A stored probability mode stays listed, in its place, though nothing else offers it.
    EXPECT_EQ(offeredRankings(plain, SignalRanking::bearishProbability),
              (std::vector{SignalRanking::expectedReturn, SignalRanking::bearishProbability,
                           SignalRanking::bullishAgreement, SignalRanking::bearishAgreement}));
    auto signalled = plain;
    signalled.front().setSignal(quorla::SignalSummary{0.6, 0.4, 100, 0.5});
    // Once a result carries a signal, five rankings are offered.
    EXPECT_EQ(offeredRankings(signalled, SignalRanking::expectedReturn).size(), 5u);

    QStringList texts;
    for (const auto& option : minimumScoreOptions()) texts << option.text;
    EXPECT_EQ(texts, QStringList({"Any score", "At least 50%", "At least 60%", "At least 70%", "At least 80%",
                                  "At least 90%", "At least 100%"}));
    // The third option, "At least 60%", has the value 0.6.
    EXPECT_DOUBLE_EQ(minimumScoreOptions()[2].value, 0.6);
}

TEST(PatternRankingControls, BearishAgreementReRanksAndFilters) {
    test::app();
    quorla::test::TempDir root;
    AppModelEnvironment env;
    // The model's storage and legacy locations sit in the temporary directory; only the storage
    // directory is created in advance.
    env.locations.storage = root / "data";
    env.locations.legacy = root / "legacy";
    std::filesystem::create_directories(env.locations.storage);
    // Four of DOWN's five analogs fall, three of HALF's fall, and none of UP's.
    AppModel model(std::move(env), std::vector{result("UP", {false, false, false, false, false}),
                                               result("HALF", {true, true, true, false, false}),
                                               result("DOWN", {true, true, true, true, false})});
    PatternRankingControls controls(model);
    auto& rank = *controls.rankPicker();
    EXPECT_EQ(items(rank), QStringList({"Forecast return", "Highest bullish agreement", "Highest bearish agreement"}));
    EXPECT_EQ(rank.currentText(), "Forecast return");
    // The minimum picker is hidden while ranking by forecast return.
    EXPECT_FALSE(controls.showsMinimum());
    EXPECT_EQ(controls.caption(), "5 closest paths \u00B7 weighted by closeness");
    EXPECT_EQ(symbols(model).size(), 3u);

    int writes = 0;
    // Counts only ranking and minimum-agreement change notifications.
    QObject::connect(&model, &AppModel::changed, [&writes](AppModel::Property property) {
        writes += property == AppModel::Property::patternRanking || property == AppModel::Property::minimumAgreement;
    });
    pick(rank, "Highest bearish agreement");
    EXPECT_EQ(model.patternRanking(), SignalRanking::bearishAgreement);
    EXPECT_TRUE(controls.showsMinimum());
    EXPECT_EQ(controls.minimumPicker()->currentText(), "Any score");
    EXPECT_EQ(controls.caption(), "Weighted historical agreement");
    // Bearish agreement ranks DOWN (80%), then HALF (60%), then UP (0%).
    EXPECT_EQ(symbols(model), (std::vector<std::string>{"DOWN", "HALF", "UP"}));

    pick(*controls.minimumPicker(), "At least 60%");
    EXPECT_DOUBLE_EQ(model.minimumAgreement(), 0.6);
    // HALF's 60% meets "At least 60%", so the minimum is inclusive, and UP drops out.
    EXPECT_EQ(symbols(model), (std::vector<std::string>{"DOWN", "HALF"}));

    pick(rank, "Forecast return");
    EXPECT_FALSE(controls.showsMinimum());
    // The minimum stays stored in the model but stops filtering under forecast return.
    EXPECT_DOUBLE_EQ(model.minimumAgreement(), 0.6);
    EXPECT_EQ(symbols(model).size(), 3u);
    // Three writes: the ranking, the minimum, then the ranking again.
    EXPECT_EQ(writes, 3);

    // The model changed from elsewhere: the pickers follow and write nothing back.
    model.setPatternRanking(SignalRanking::bullishProbability);
    // The single new notification is the model's own change; the controls add none.
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(rank.currentText(), "Highest bullish probability");
    // The minimum picker keeps showing the stored 60%.
    EXPECT_EQ(controls.minimumPicker()->currentText(), "At least 60%");
    EXPECT_EQ(controls.caption(), "Calibrated probability");
    EXPECT_EQ(model.patternRanking(), SignalRanking::bullishProbability);
}

} // namespace
} // namespace orvanel
