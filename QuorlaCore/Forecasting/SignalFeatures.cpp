/*
 * Builds the signal model's 30-value feature vector for an asset from its bars at a given date.
 * basic checks that the twelve months before the date qualify, then computes 23 values for the
 * asset and keeps four of them as market figures. make evaluates the target, and the market if one
 * is given, at the target's last bar. It then adds seven market values or placeholder values for a
 * missing market, and clamps every value to −5…5. History looks bars up by date through
 * ScreeningEngine::index, which needs the bars sorted by date.
 */
#include "Forecasting/SignalFeatures.hpp"

#include "Forecasting/SeriesHelpers.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorla::SignalFeatures {
namespace {

// These are seconds: 365.25 days, 7 days and 10 days.
constexpr double kYear = 31'557'600;
constexpr double kWeek = 604'800;
constexpr double kLongestGap = 864'000;
// Features 0–22 come from the asset itself. make appends the other seven.
constexpr std::size_t kBasicCount = 23;

// r3, r12, vol3 and drawdown12 copy values 1, 3, 8 and 11 so they can be read when this asset
// serves as the market.
struct Basic {
    std::array<double, kBasicCount> values{};
    double r3 = 0;
    double r12 = 0;
    double vol3 = 0;
    double drawdown12 = 0;
};

// Clamping with maximum-number/minimum-number semantics: NaN becomes the lower bound.
double clampNumber(double value, double lower, double upper) { return std::fmin(std::fmax(value, lower), upper); }

class History {
public:
    // The number of trading days per year used to annualize volatility: 365 for crypto, 252 for
    // every other class.
    explicit History(const Asset& asset) : bars_(asset.bars), annualDays_(asset.category == AssetClass::crypto ? 365 : 252) {}

    // Number of bars dated on or before `date`.
    std::size_t countOnOrBefore(Date date) const {
        const auto last = ScreeningEngine::index(date, bars_);
        return last ? static_cast<std::size_t>(*last) + 1 : 0;
    }
    // The bar in force on `date`, or the first bar when none is.
    std::size_t at(Date date) const {
        const auto count = countOnOrBefore(date);
        return count >= 1 ? count - 1 : 0;
    }
    Date date(std::size_t i) const { return bars_[i].date; }
    double close(std::size_t i) const { return bars_[i].close; }
    // Floored log; a NaN close stays NaN.
    double logClose(std::size_t i) const { return std::log(std::max(bars_[i].close, 1e-100)); }

    // The sample deviation of up to `window` daily log returns that end at bar e, annualized. For
    // example, e = 300 and a window of 20 use the returns from bar 280 to bar 300.
    double volatility(std::size_t e, std::size_t window) const {
        // The first bar has no previous close.
        const std::size_t start = e >= window ? e + 1 - window : 1;
        const std::size_t n = e - start + 1;
        // A single return has no sample deviation, so 0 is returned.
        if (n == 1) return 0;
        std::vector<double> returns;
        returns.reserve(n);
        for (std::size_t i = start; i <= e; ++i) returns.push_back(logClose(i) - logClose(i - 1));
        const double mean = std::accumulate(returns.begin(), returns.end(), 0.0) / static_cast<double>(n);
        double squares = 0;
        for (const double r : returns) squares += (r - mean) * (r - mean);
        return std::sqrt(squares / static_cast<double>(n - 1) * annualDays_);
    }

    // The last log close minus the mean log close of up to `window` bars ending at e. Fewer bars
    // are used when the history is shorter.
    double movingAverageDistance(std::size_t e, std::size_t window, double lastLog) const {
        const std::size_t start = e + 1 >= window ? e + 1 - window : 0;
        double sum = 0;
        for (std::size_t i = start; i <= e; ++i) sum += logClose(i);
        return lastLog - sum / static_cast<double>(e - start + 1);
    }

private:
    // This is a reference to the asset's bars, so a History must not outlive its asset.
    const std::vector<PriceBar>& bars_;
    double annualDays_;
};

// The asset qualifies only if it has a bar less than a week before asOf and one less than a week
// before the date twelve months earlier. It also needs at least 180 bar steps between those two
// bars, positive finite closes there, and no gap longer than ten days.
std::optional<Basic> basic(const Asset& asset, Date asOf) {
    if (asset.bars.empty()) return std::nullopt;
    const History history(asset);
    const auto evaluated = history.countOnOrBefore(asOf);
    if (evaluated == 0) return std::nullopt;
    const std::size_t e = evaluated - 1;
    const Date last = history.date(e);
    // The test is written negated so that a not-a-number difference also rejects the asset.
    if (!(asOf.secondsSince(last) < kWeek)) return std::nullopt;

    const Date yearStart = Dates::month(last, -12);
    const auto startCount = history.countOnOrBefore(yearStart);
    if (startCount == 0) return std::nullopt;
    const std::size_t s = startCount - 1;
    if (!(yearStart.secondsSince(history.date(s)) < kWeek)) return std::nullopt;
    if (e - s < 180) return std::nullopt;
    for (std::size_t i = s; i <= e; ++i) {
        const double c = history.close(i);
        if (!(c > 0 && std::isfinite(c))) return std::nullopt;
        if (i > s && history.date(i).secondsSince(history.date(i - 1)) > kLongestGap) return std::nullopt;
    }

    const double lastLog = std::log(history.close(e));
    Basic result;
    auto& v = result.values;
    // The log return from the bar in force `months` back. When the history is shorter, the first
    // bar is used.
    const auto logReturn = [&](int months) { return lastLog - history.logClose(history.at(Dates::month(last, -months))); };
    v[0] = logReturn(1);
    v[1] = logReturn(3);
    v[2] = logReturn(6);
    v[3] = logReturn(12);

    const int growthMonths[] = {36, 60, 120};
    for (std::size_t g = 0; g < 3; ++g) {
        const Date back = Dates::month(last, -growthMonths[g]);
        const std::size_t j = history.at(back);
        const double growth = lastLog - history.logClose(j);
        const double years = last.secondsSince(history.date(j)) / kYear;
        // Growth is divided by the years actually covered once they exceed one, then clamped to
        // ±0.3. For example, with four years of history the ten-year lookback falls back to bar 0
        // and divides by about 4, and the has10y flag stays 0.
        v[4 + g] = clampNumber(years > 1 ? growth / years : growth, -0.3, 0.3);
        v[16 + g] = history.countOnOrBefore(back) >= 1 ? 1 : 0;
    }

    v[7] = history.volatility(e, 20);
    v[8] = history.volatility(e, 63);
    v[9] = history.volatility(e, 252);
    // Each volatility is floored at 0.0001 before the log ratio, so a zero volatility gives a
    // finite result.
    v[10] = clampNumber(std::log(std::max(v[7], 0.0001) / std::max(v[9], 0.0001)), -3, 3);

    // The highest log close of the qualifying year, so drawdown12 is never positive.
    double highest = history.logClose(s);
    for (std::size_t i = s + 1; i <= e; ++i) highest = std::max(highest, history.logClose(i));
    v[11] = lastLog - highest;
    v[12] = history.movingAverageDistance(e, 63, lastLog);
    v[13] = history.movingAverageDistance(e, 252, lastLog);
    // The twelve-month return without its latest month.
    v[14] = v[3] - v[0];
    // The age is counted from the asset's first bar, not from the start of the year window, and is
    // capped at a hundred years.
    v[15] = std::log(1 + std::min(last.secondsSince(history.date(0)) / kYear, 100.0));
    // Four one-hot class flags. Any other class leaves all four at 0.
    v[19] = asset.category == AssetClass::stocks ? 1 : 0;
    v[20] = asset.category == AssetClass::indexes ? 1 : 0;
    v[21] = asset.category == AssetClass::crypto ? 1 : 0;
    v[22] = asset.category == AssetClass::commodities ? 1 : 0;

    result.r3 = v[1];
    result.r12 = v[3];
    result.vol3 = v[8];
    result.drawdown12 = v[11];
    return result;
}

} // namespace

std::optional<std::vector<double>> make(const Asset& target, const Asset* market) {
    if (target.bars.empty()) return std::nullopt;
    // The market is evaluated at the target's last bar date, so it needs its own bar less than a
    // week before that date.
    const Date asOf = target.bars.back().date;
    const auto own = basic(target, asOf);
    if (!own) return std::nullopt;
    // A market that fails basic is treated the same as having no market.
    const auto index = market ? basic(*market, asOf) : std::nullopt;

    std::vector<double> features(own->values.begin(), own->values.end());
    if (index) {
        // The relative values are the target's figure minus the market's, and the last 0 says the
        // market is present.
        features.insert(features.end(), {index->r3, index->r12, index->vol3, index->drawdown12, own->r3 - index->r3,
                                         own->r12 - index->r12, 0});
    } else {
        // With no market, the market slots are 0, the relative values equal the target's own, and
        // the missing flag is 1.
        features.insert(features.end(), {0, 0, 0, 0, own->r3, own->r12, 1});
    }
    // fmax and fmin turn a NaN into −5 and an infinity into ±5.
    for (auto& value : features) value = clampNumber(value, -5, 5);
    if (features.size() != kCount || !std::all_of(features.begin(), features.end(), [](double x) { return std::isfinite(x); }))
        return std::nullopt;
    return features;
}

} // namespace quorla::SignalFeatures
