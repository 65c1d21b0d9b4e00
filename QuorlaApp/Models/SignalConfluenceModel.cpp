/*
 * Keeps the Signal Confluence screen's filters and rows, built from the application model's screen
 * results and chart-pattern scans. rebuild gathers each asset's formations by id and turns every
 * screen result into a ConfluenceInput holding staleness, forecast, match count, volatility
 * percentile and rank delta. It evaluates each input with settings_, stably sorts the rows and
 * records each result's position in screens_. filtered and openSource reach the screen results
 * only through screen, which checks the id again. Setters hand each new value and its Property to
 * assign.
 */
#include "Models/SignalConfluenceModel.hpp"

#include "Models/AppModel.hpp"
#include "Models/ChartPatternModel.hpp"

#include "Models/QtText.hpp"
#include "Screening/ConfluenceFormation.hpp"
#include "Screening/ConfluenceInput.hpp"
#include "Screening/SignalConfluence.hpp"
#include "Store/DataFreshness.hpp"

#include <QString>

#include <algorithm>

namespace orvanel {
namespace {

} // namespace

SignalConfluenceModel::SignalConfluenceModel(QObject* parent) : QObject(parent) {}

void SignalConfluenceModel::setSettings(quorla::ConfluenceSettings value) {
    assign(settings_, std::move(value), Property::settings);
}
void SignalConfluenceModel::setMinimumTabs(int value) { assign(minimumTabs_, value, Property::minimumTabs); }
void SignalConfluenceModel::setStance(std::optional<quorla::ConfluenceStance> value) {
    assign(stance_, value, Property::stance);
}
void SignalConfluenceModel::setPeriod(quorla::StrengthPeriod value) { assign(period_, value, Property::period); }
void SignalConfluenceModel::setSelectedID(std::optional<std::string> value) {
    assign(selectedID_, std::move(value), Property::selectedID);
}

void SignalConfluenceModel::rebuild(AppModel& model) {
    // While a screening run or scan is in progress, the rows and the position map are both
    // emptied. screen then returns null for every id, and filtered yields nothing until the next
    // rebuild.
    if (model.busy() || model.technical().busy()) {
        screens_.clear();
        assign(rows_, std::vector<quorla::ConfluenceResult>{}, Property::rows);
        return;
    }
    // Scans without an asset are skipped. Several scans of one asset append to the same list under
    // its id.
    std::unordered_map<std::string, std::vector<quorla::ConfluenceFormation>> formations;
    for (const auto& scan : model.technical().scans()) {
        if (!scan.asset) continue;
        auto& list = formations[scan.asset->id()];
        for (const auto& pattern : scan.patterns) list.emplace_back(pattern);
    }
    const auto& results = model.results();
    std::unordered_map<std::string, std::size_t> screens;
    screens.reserve(results.size());
    // emplace keeps the first position when two results share an id.
    for (std::size_t i = 0; i < results.size(); ++i) screens.emplace(results[i].id(), i);

    const auto now = quorla::Date::now();
    std::vector<quorla::ConfluenceResult> rows;
    rows.reserve(results.size());
    for (const auto& result : results) {
        quorla::ConfluenceInput input;
        input.id = result.id();
        // Demo assets are never counted as stale.
        input.stale = !result.asset().isDemo && quorla::DataFreshness::needsUpdate(result.asset(), now);
        input.forecastReturn = result.pattern().projection();
        input.matches = static_cast<std::int64_t>(result.pattern().matches.size());
        if (result.volatility()) input.volatilityPercentile = result.volatility()->percentile;
        // The rank delta is set only when both the movement for period_ and its delta exist;
        // otherwise the input keeps its default.
        if (const auto movement = model.relativeStrengthMovement(result, period_))
            if (const auto delta = movement->delta()) input.rankDelta = *delta;
        if (const auto found = formations.find(input.id); found != formations.end()) input.formations = found->second;
        rows.push_back(quorla::SignalConfluence::evaluate(input, settings_));
    }
    // A stable sort keeps the results' order among rows that precedes ranks equal.
    std::stable_sort(rows.begin(), rows.end(), quorla::SignalConfluence::precedes);
    // screens_ is set before rows_ is assigned, so both describe the same rebuild by then.
    screens_ = std::move(screens);
    assign(rows_, std::move(rows), Property::rows);
}

const quorla::ScreenResult* SignalConfluenceModel::screen(const AppModel& model, const std::string& id) const {
    const auto found = screens_.find(id);
    if (found == screens_.end()) return nullptr;
    const auto& results = model.results();
    // A stale position returns null. If the results shrank from 10 to 8, an entry of 9 is out of
    // range; if they were reordered, the id at that position differs.
    if (found->second >= results.size() || results[found->second].id() != id) return nullptr;
    return &results[found->second];
}

std::vector<quorla::ConfluenceResult> SignalConfluenceModel::filtered(const AppModel& model) const {
    const QString searchText = qtext(model.search());
    std::vector<quorla::ConfluenceResult> kept;
    for (const auto& row : rows_) {
        const auto* result = screen(model, row.id);
        if (!result) continue;
        // With the default minimum of 2, a row with one active source is hidden.
        if (row.activeCount() < minimumTabs_) continue;
        if (stance_ && row.stance != *stance_) continue;
        const auto& asset = result->asset();
        if (model.category() && asset.category != *model.category()) continue;
        if (model.onlyWatchlist() && !model.watchlist().contains(row.id)) continue;
        // An empty search keeps every row; otherwise symbol or name must contain it, ignoring
        // case.
        if (!searchText.isEmpty() && !qtext(asset.symbol).contains(searchText, Qt::CaseInsensitive) &&
            !qtext(asset.name).contains(searchText, Qt::CaseInsensitive))
            continue;
        kept.push_back(row);
    }
    return kept;
}

void SignalConfluenceModel::openSource(const std::string& source, const std::string& id, AppModel& model) {
    const auto* result = screen(model, id);
    if (!result) return;
    // Copied by value so it stays valid whatever the setters below do to the results.
    const std::string symbol = result->asset().symbol;
    // The application model is narrowed to this asset: its id selected, its symbol as the search,
    // agreement floor 0 and ranking by expected return.
    model.setSelectedID(id);
    model.setSearch(symbol);
    model.setDirection("Bullish first");
    model.setMinimumAgreement(0);
    model.setPatternRanking(quorla::SignalRanking::expectedReturn);
    // Sources are matched by exact text; any other text opens the pattern screen.
    if (source == "Chart Patterns") {
        auto& technical = model.technical();
        technical.resetFilters();
        technical.setSearch(symbol);
        // An unknown timeframe text in the settings falls back to daily.
        technical.setTimeframe(
            quorla::fromRawValue<quorla::TechnicalTimeframe>(settings_.timeframe).value_or(quorla::TechnicalTimeframe::daily));
        technical.setMinimumQuality(settings_.minimumQuality);
        technical.setStatus(settings_.confirmedOnly ? std::optional(quorla::TechnicalPatternStatus::confirmed)
                                                    : std::nullopt);
        std::optional<std::string> first;
        // Picks this asset's first pattern in the technical list as filtered by the settings just
        // applied. If none is found, the selection is cleared.
        for (const auto* pattern : technical.filtered())
            if (pattern->assetID == id) {
                first = pattern->id;
                break;
            }
        technical.setSelectedID(first);
        model.setScreen(Screen::chartPatterns);
    } else if (source == "Vol Pinch") {
        model.setScreen(Screen::volatility);
    } else if (source == "Relative Strength") {
        // The strength screen opens on the same period that supplied the rank delta.
        model.setStrengthPeriod(period_);
        model.setScreen(Screen::strength);
    } else {
        model.setScreen(Screen::pattern);
    }
}

} // namespace orvanel
