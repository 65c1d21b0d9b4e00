/*
 * Builds 24 synthetic assets whose daily closes end on the day before `now`. Each series is a
 * random walk from a seed derived only from the row's index, so the same `now` always yields the
 * same prices, and the walk is then rescaled so its last close equals the row's latestPrice.
 * Crypto rows get a bar for every day and a higher base volatility; all other rows get weekday
 * bars only.
 */
#include "Acquisition/DemoData.hpp"

#include "Store/Dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorla::DemoData {
namespace {

struct Row {
    const char* symbol;
    const char* name;
    AssetClass category;
    int startYear;
    double latestPrice;
};

using enum AssetClass;
constexpr std::array<Row, 24> kRows{{
    {"NVDA", "NVIDIA", stocks, 1999, 138.0},
    {"AAPL", "Apple", stocks, 1981, 228.0},
    {"MSFT", "Microsoft", stocks, 1987, 428.0},
    {"AMZN", "Amazon", stocks, 1998, 197.0},
    {"GOOGL", "Alphabet", stocks, 2005, 173.0},
    {"META", "Meta Platforms", stocks, 2013, 544.0},
    {"TSLA", "Tesla", stocks, 2011, 261.0},
    {"JPM", "JPMorgan Chase", stocks, 1980, 213.0},
    {"XOM", "Exxon Mobil", stocks, 1970, 119.0},
    {"BRK.B", "Berkshire Hathaway", stocks, 1997, 461.0},
    {"SPX", "S&P 500 · synthetic", indexes, 1926, 5680.0},
    {"NDX", "Nasdaq 100", indexes, 1986, 19600.0},
    {"DJI", "Dow Jones Industrial", indexes, 1926, 42000.0},
    {"RUT", "Russell 2000", indexes, 1988, 2190.0},
    {"BTC", "Bitcoin", crypto, 2011, 64300.0},
    {"ETH", "Ethereum", crypto, 2016, 2670.0},
    {"SOL", "Solana", crypto, 2021, 147.0},
    {"ADA", "Cardano", crypto, 2018, 0.38},
    {"GOLD", "Gold · spot", commodities, 1970, 2605.0},
    {"SILVER", "Silver · spot", commodities, 1970, 31.2},
    {"WTI", "WTI crude oil · spot", commodities, 1987, 71.8},
    {"COPPER", "Copper · spot", commodities, 1990, 4.3},
    {"NATURAL_GAS", "Natural gas · spot", commodities, 1998, 2.6},
    {"WHEAT", "Wheat", commodities, 1980, 580.0},
}};

// A 64-bit linear congruential generator; unsigned arithmetic wraps modulo 2^64 as intended.
class Generator {
public:
    explicit Generator(std::uint64_t state) : state_(state) {}
    double uniform() {
        state_ = state_ * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
        return static_cast<double>(state_ >> 11) / 9'007'199'254'740'992.0; // 2^53
    }

private:
    std::uint64_t state_;
};

bool isWeekend(std::int64_t day) {
    // Negative day numbers are folded by adding 7 before the final modulo, so days before 1970
    // still map to 0 through 6.
    const auto weekday = ((day % 7) + 7 + 4) % 7; // 1970-01-01 was a Thursday; 0 = Sunday
    return weekday == 0 || weekday == 6;
}

std::vector<PriceBar> series(std::size_t k, const Row& row, std::int64_t endDay) {
    const bool isCrypto = row.category == crypto;
    const double sigma = isCrypto ? 0.032 : 0.012;
    // The seed depends only on the row index, so the table order decides each asset's path.
    Generator generator((k + 7) * 982'451'653ULL);
    std::int64_t day = Dates::dayNumber(*Dates::parse(std::to_string(row.startYear) + "-01-02"));
    double price = 100;
    std::vector<PriceBar> bars;
    // Reserves room for every calendar day; weekday-only series use fewer.
    bars.reserve(static_cast<std::size_t>(std::max<std::int64_t>(endDay - day + 1, 0)));
    for (; day <= endDay; ++day) {
        if (!isCrypto && isWeekend(day)) continue;
        const double theta = 0.8 * static_cast<double>(k) + static_cast<double>(bars.size()) / 190.0;
        const double remaining = static_cast<double>(endDay - day);
        const double u1 = generator.uniform(), u2 = generator.uniform(), u3 = generator.uniform(),
                     u4 = generator.uniform();
        // The sum of four uniforms has mean 2, so the shock is centred on zero.
        const double shock = (u1 + u2 + u3 + u4 - 2) * 1.73;
        double volatility = (0.7 * std::abs(std::sin(theta / 3)) + 0.55) * sigma;
        // Every fourth row (k of 0, 4, 8, ...) gets much calmer closes over its last 35 days.
        if (remaining < 35 && k % 4 == 0) volatility *= 0.15;
        double drift = 0.0014 * std::sin(theta) + 0.00018;
        // Over the last 180 days, rows with k divisible by 3 drift upward and the others slightly
        // downward.
        if (remaining < 180) drift += k % 3 == 0 ? 0.0012 : -0.00025;
        price *= std::exp(shock * volatility + drift);
        bars.push_back(PriceBar{Dates::fromDayNumber(day), price});
    }
    // If the walk for NVDA ends at 250, the factor is 138 / 250 = 0.552, and multiplying every
    // close by it leaves the relative moves unchanged.
    const double factor = row.latestPrice / price;
    for (auto& bar : bars) bar.close *= factor;
    return bars;
}

} // namespace

std::vector<Asset> make() { return make(Date::now()); }

std::vector<Asset> make(Date now) {
    // Subtracting 1 leaves today out of every series.
    const std::int64_t endDay = Dates::dayNumber(now) - 1;
    std::vector<Asset> assets;
    assets.reserve(kRows.size());
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        const Row& row = kRows[k];
        assets.emplace_back(row.symbol, row.name, row.category, "USD", series(k, row, endDay), "Synthetic demo",
                            "Synthetic prices", true);
    }
    return assets;
}

} // namespace quorla::DemoData
