#pragma once

#include "Acquisition/OnchainRecords.hpp"

#include <QLocale>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel {

// The filter and selection state of the Onchain Coins screen, with its starting values.
struct OnchainFilters {
    std::string network = "all";
    std::string timeframe = "1H";
    std::string setup = "all";
    std::string patternChoice = "auto";
    std::string search;
    double cap = 5'000'000;
    double minimumLiquidity = 50'000;
    bool includeFlagged = false;
    std::optional<std::string> selectedID; // the row the user clicked last
    bool logarithmic = false;
};

// A picker option: its value and its label.
template <class T>
struct OnchainOption {
    T value;
    QString label;
};

const std::vector<OnchainOption<std::string>>& onchainNetworkOptions();
const std::vector<OnchainOption<std::string>>& onchainSetupOptions();
const std::vector<OnchainOption<double>>& onchainCapOptions();
const std::vector<OnchainOption<double>>& onchainLiquidityOptions();

// "Solana", "Base", "Robinhood Chain"; the key itself for any other chain.
QString chainName(const std::string& network);
// Whether the network key is one of the three chains the screen knows.
bool isKnownChain(const std::string& network);

// Bar length of a timeframe: 1 hour for exactly "1H", else 4.
int onchainHours(const std::string& timeframe);

// Whether an analysis fits a setup value of the Setup picker.
bool onchainMatches(const quorla::OnchainToken::Analysis* analysis, const std::string& setup);

// The listed rows: in the universe, passing every filter, by liquidity, then id in code-point order.
std::vector<const quorla::OnchainToken*> onchainRows(const quorla::OnchainReport* report,
                                                     const OnchainFilters& filters, quorla::Date now);

// The row with the picked id, else the first row; a fallback leaves the pick as it is.
const quorla::OnchainToken* onchainSelectedSummary(const std::vector<const quorla::OnchainToken*>& rows,
                                                   const std::optional<std::string>& selectedID);
// The row's loaded detail when it is no older than the row, else the row.
const quorla::OnchainToken* onchainSelected(const quorla::OnchainToken* summary,
                                            const std::map<std::string, quorla::OnchainToken>& details);

// Dollar text: "$2.35m", "$250k", "$0.00012346", "$12,345.68" (grouped by the locale), "Unknown".
QString onchainUSD(std::optional<double> amount, const QLocale& locale = QLocale());

} // namespace orvanel
