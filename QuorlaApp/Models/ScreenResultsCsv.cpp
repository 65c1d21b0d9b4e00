/*
 * Builds the results export as CSV: the fixed header, then one line per result from row(). Each
 * line gathers fields in header order from the asset, its pattern forecast, agreement, estimate,
 * signal, volatility and strength figures, plus the export settings. Numbers go through
 * formatDouble and absent optionals become empty fields. Text and semicolon-joined lists go
 * through quotedField. Lines are joined by line feeds, with none at the end.
 */
#include "Models/ScreenResultsCsv.hpp"

#include "Models/CsvField.hpp"

#include "Forecasting/ClosestPatternForecast.hpp"
#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Store/Dates.hpp"
#include "Support/DoubleFormat.hpp"

#include <functional>

namespace orvanel {
namespace {

// The column order here is the contract for row(): each push there lands in the next column, so
// adding or moving a field shifts every later column.
constexpr const char* kHeader =
    "symbol,name,category,data_source,as_of,is_demo,lookback_months,forecast_months,match_scope,pattern_return,"
    "match_count,match_1_asset,match_1_start,match_1_end,match_2_asset,match_2_start,match_2_end,match_3_asset,"
    "match_3_start,match_3_end,volatility_percentile,annualized_volatility,return_1d,return_7d,return_1m,return_3m,"
    "return_6m,pattern_model,analog_weight,weighted_analog_projection,distinct_outcome_periods,agreement_n,"
    "bullish_count,bearish_count,flat_count,bullish_agreement,bearish_agreement,bullish_wilson95_lower,"
    "bullish_wilson95_upper,bearish_wilson95_lower,bearish_wilson95_upper,agreement_periods,pattern_ranking,"
    "minimum_agreement,agreement_peers_and_outcomes,weight_kernel,weight_ratio,effective_peers,effective_periods,"
    "legacy_agreement_calibrated_bullish,legacy_agreement_calibrated_bearish,endpoint80_lower_return,"
    "endpoint80_upper_return,peer_weights,peer_risk_scales,risk_scaling,forecast_path_relative,lower80_path_relative,"
    "upper80_path_relative,estimated_bullish_probability,estimated_bearish_probability,probability_calibration_cases,"
    "strict_policy,quality_candidate_count,minimum_accepted_matches,qualified_forecast,peer_match_quality,"
    "effective_lookback_months,matching_method,match_4_asset,match_4_start,match_4_end,match_5_asset,match_5_start,"
    "match_5_end,peer_range_lower_return,peer_range_upper_return,peer_range_lower_path,peer_range_upper_path";

// An absent value becomes an empty field, so a missing figure stays distinct from zero.
std::string number(std::optional<double> value) { return value ? quorla::formatDouble(*value) : std::string(); }
std::string number(double value) { return quorla::formatDouble(value); }
std::string integer(std::int64_t value) { return std::to_string(value); }
std::string boolean(bool value) { return value ? "true" : "false"; }

// Separators go only between values: three values give two semicolons, and an empty vector gives
// an empty string.
std::string joined(const std::vector<double>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ";" : "") + quorla::formatDouble(values[i]);
    return out;
}

// Items whose text is nullopt are dropped without leaving an empty slot. `first` tracks the first
// kept piece rather than index 0, so a skipped first item leaves no leading semicolon.
template <class T>
std::string joinedBy(const std::vector<T>& items, const std::function<std::optional<std::string>(const T&)>& text) {
    std::string out;
    bool first = true;
    for (const auto& item : items) {
        const auto piece = text(item);
        if (!piece) continue;
        out += (first ? "" : ";") + *piece;
        first = false;
    }
    return out;
}

// Shifts a value down by one, as 1.12 to 0.12. An absent value stays absent and so gives an empty
// field.
std::optional<double> minusOne(const std::optional<double>& value) {
    return value ? std::optional<double>(*value - 1) : std::nullopt;
}

// Writes three columns (symbol, start, end) for each slot k in [from, to). Slots past the end of
// `matches` get three empty fields, so the column count never depends on the match count. For
// example, two matches over slots 0..3 give two filled triples and one empty triple.
void appendMatches(std::vector<std::string>& fields, const std::vector<quorla::Match>& matches, std::size_t from,
                   std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        if (k < matches.size()) {
            fields.push_back(quotedField(matches[k].symbol));
            fields.push_back(quorla::Dates::string(matches[k].start));
            fields.push_back(quorla::Dates::string(matches[k].end));
        } else {
            fields.insert(fields.end(), 3, "");
        }
    }
}

// Builds one CSV line for a result. Which columns are filled depends on three cases:
// closest-match, strict policy, or the weighted model.
std::string row(const quorla::ScreenResult& result, const ScreenExportSettings& settings) {
    using quorla::AgreementDirection;
    const auto& asset = result.asset();
    const auto& p = result.pattern();
    const auto& a = p.agreement;
    const auto& e = p.estimate;
    const auto& s = result.signal();
    const auto& sp = p.strictPolicy;
    const bool closest = p.usesClosestMatches;
    const bool strict = sp.has_value();
    // Closest-match forecasts always report ClosestPatternForecast's policy. Others take
    // WeightedPatternPolicy::current(), which may be empty; an empty policy leads to the
    // "legacy/unknown" label and empty kernel and ratio fields.
    const std::optional<quorla::WeightedPatternPolicy> policy =
        closest ? std::optional<quorla::WeightedPatternPolicy>(quorla::ClosestPatternForecast::policy())
                : quorla::WeightedPatternPolicy::current();
    // A period with no strength figure gives an empty return column.
    const auto strength = [&](quorla::StrengthPeriod period) {
        const auto found = result.strength().find(period);
        return found == result.strength().end() ? std::nullopt : std::optional<double>(found->second);
    };
    // Empty when the agreement has no Wilson interval for that direction.
    const auto wilson = [&](AgreementDirection direction, bool upper) -> std::optional<double> {
        const auto range = a.wilson95(direction);
        if (!range) return std::nullopt;
        return upper ? range->upper : range->lower;
    };
    // Both endpoint bounds exist only when there is an estimate and it carries a range.
    const std::optional<double> endpointLower =
        e && e->endpointRange ? std::optional<double>(e->endpointRange->lower) : std::nullopt;
    const std::optional<double> endpointUpper =
        e && e->endpointRange ? std::optional<double>(e->endpointRange->upper) : std::nullopt;

    // The label is chosen by precedence: closest first, then strict policy, then no signal (the
    // policy's version and aggregation), else the calibrated scenario. A closest result that also
    // has a strict policy is still labelled closest.
    std::string model;
    if (closest)
        model = "1.11.0/closest-five/shape";
    else if (strict)
        model = sp->version + "/strict/" + sp->key();
    else if (!s)
        model = (policy ? policy->version : "legacy") + "/" + (policy ? policy->aggregation : "unknown");
    else
        model = "1.8.0/calibrated-scenario";

    std::vector<std::string> f;
    // 79 is the number of columns in kHeader.
    f.reserve(79);
    f.push_back(quotedField(asset.symbol));
    f.push_back(quotedField(asset.name));
    f.emplace_back(rawValue(asset.category));
    f.push_back(quotedField(asset.source));
    // as_of is the date of the last bar, and is empty for an asset with no bars.
    f.push_back(asset.bars.empty() ? "" : quorla::Dates::string(asset.bars.back().date));
    f.push_back(boolean(asset.isDemo));
    f.push_back(integer(rawValue(settings.lookback)));
    f.push_back(integer(rawValue(settings.forecast)));
    f.push_back(quotedField(settings.scope == quorla::MatchScope::sameCategory ? "Same category" : "All loaded assets"));
    f.push_back(number(p.projection()));
    f.push_back(integer(static_cast<std::int64_t>(p.matches.size())));
    // Only the first three matches go here. Matches four and five come near the end of the line,
    // after later columns.
    appendMatches(f, p.matches, 0, 3);
    f.push_back(number(result.volatility() ? std::optional<double>(result.volatility()->percentile) : std::nullopt));
    f.push_back(number(result.volatility() ? std::optional<double>(result.volatility()->current) : std::nullopt));
    for (const auto period : quorla::kAllStrengthPeriods) f.push_back(number(strength(period)));
    f.push_back(quotedField(model));
    f.push_back(number(e ? std::optional<double>(e->analogWeight) : std::nullopt));
    // A strict result with no estimate leaves the weighted projection empty instead of printing
    // the raw projection.
    f.push_back(strict && !e ? "" : number(p.rawProjection()));
    f.push_back(integer(p.independentEpisodes()));
    f.push_back(integer(a.count()));
    f.push_back(integer(a.bullish()));
    f.push_back(integer(a.bearish()));
    f.push_back(integer(a.flat()));
    f.push_back(number(a.rate(AgreementDirection::bullish)));
    f.push_back(number(a.rate(AgreementDirection::bearish)));
    f.push_back(number(wilson(AgreementDirection::bullish, false)));
    f.push_back(number(wilson(AgreementDirection::bullish, true)));
    f.push_back(number(wilson(AgreementDirection::bearish, false)));
    f.push_back(number(wilson(AgreementDirection::bearish, true)));
    f.push_back(integer(a.distinctPeriods()));
    f.push_back(quotedField(std::string(label(settings.ranking))));
    f.push_back(number(settings.minimumAgreement));
    // Each peer is written as id@end..futureEnd:projected return, and peers are separated by
    // semicolons.
    f.push_back(quotedField(joinedBy<quorla::Match>(a.matches(), [](const quorla::Match& m) -> std::optional<std::string> {
        return m.assetID + "@" + quorla::Dates::string(m.end) + ".." + quorla::Dates::string(m.futureEnd) + ":" +
               quorla::formatDouble(m.projectedReturn());
    })));
    // A strict result always reports this fixed kernel name and a ratio of 40, whatever the
    // current policy says.
    f.push_back(quotedField(strict ? "distance-exponential-capped-20pct" : (policy ? policy->kernel : "")));
    f.push_back(strict ? number(40.0) : (policy ? number(policy->ratio) : ""));
    f.push_back(number(a.effectiveCount()));
    f.push_back(number(a.outcomeEffectiveCount()));
    f.push_back(number(a.calibratedRate(AgreementDirection::bullish)));
    f.push_back(number(a.calibratedRate(AgreementDirection::bearish)));
    // Closest results leave these two columns empty; their endpoint bounds go in the peer_range
    // columns near the end of the line.
    f.push_back(closest ? "" : number(minusOne(endpointLower)));
    f.push_back(closest ? "" : number(minusOne(endpointUpper)));
    {
        std::string weights;
        const auto& matches = a.matches();
        // Weights are paired with matches by index. The count is capped at the shorter list, so
        // unequal sizes drop the extra entries instead of reading past either vector.
        const auto count = std::min(matches.size(), a.weights().size());
        for (std::size_t i = 0; i < count; ++i)
            weights += (i ? ";" : "") + matches[i].assetID + ":" + quorla::formatDouble(a.weights()[i]);
        f.push_back(quotedField(weights));
    }
    f.push_back(quotedField(joinedBy<quorla::Match>(a.matches(), [](const quorla::Match& m) -> std::optional<std::string> {
        return m.assetID + ":" + quorla::formatDouble(m.riskScale);
    })));
    // False whenever there is no policy.
    f.push_back(boolean(policy && policy->riskScaling));
    f.push_back(quotedField(joined(p.meanPath())));
    f.push_back(quotedField(!closest && e ? joined(e->lowerPath) : ""));
    f.push_back(quotedField(!closest && e ? joined(e->upperPath) : ""));
    f.push_back(number(s ? std::optional<double>(s->bullishProbability) : std::nullopt));
    f.push_back(number(s ? std::optional<double>(s->bearishProbability) : std::nullopt));
    // Integer, not formatted as a double, and empty when there is no signal.
    f.push_back(s ? integer(s->calibrationCount) : "");
    f.push_back(quotedField(strict ? sp->key() : ""));
    f.push_back(integer(p.qualityCandidates));
    // Both of these columns are filled only for strict results; the second records whether a
    // qualified estimate exists.
    f.push_back(strict ? "5" : "");
    f.push_back(strict ? boolean(e.has_value()) : "");
    // Matches without strict metrics are left out of this list entirely.
    f.push_back(quotedField(joinedBy<quorla::Match>(a.matches(), [](const quorla::Match& m) -> std::optional<std::string> {
        if (!m.strictMetrics) return std::nullopt;
        const auto& q = *m.strictMetrics;
        return m.assetID + ":shape=" + quorla::formatDouble(q.correlation) +
               "|aligned_error=" + quorla::formatDouble(q.alignedError) +
               "|risk_ratio=" + quorla::formatDouble(q.riskRatio) +
               "|increment_correlation=" + quorla::formatDouble(q.incrementCorrelation) +
               "|recent_direction=" + boolean(q.recentDirectionMatches) + "|market_regime=" + boolean(q.regimeMatches);
    })));
    // Empty when the pattern records no lookback months.
    f.push_back(p.lookbackMonths ? integer(*p.lookbackMonths) : "");
    f.push_back(quotedField(closest ? "closest-five-shape" : "historical-model"));
    // Slots 3 and 4 fill the match_4 and match_5 columns, or leave them empty.
    appendMatches(f, p.matches, 3, 5);
    f.push_back(closest ? number(minusOne(endpointLower)) : "");
    f.push_back(closest ? number(minusOne(endpointUpper)) : "");
    // These two path columns mirror the lower80 and upper80 columns, which non-closest results
    // fill instead.
    f.push_back(quotedField(closest && e ? joined(e->lowerPath) : ""));
    f.push_back(quotedField(closest && e ? joined(e->upperPath) : ""));

    // Fields are joined bare with commas; quoting happened field by field above, so numbers and
    // booleans stay unquoted.
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
    return line;
}

} // namespace

// Each row is preceded by a line feed, so no line feed follows the last row, and an empty list
// gives the header alone.
std::string screenResultsCsv(const std::vector<quorla::ScreenResult>& rows, const ScreenExportSettings& settings) {
    std::string text = kHeader;
    for (const auto& result : rows) text += "\n" + row(result, settings);
    return text;
}

} // namespace orvanel
