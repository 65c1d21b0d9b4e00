/*
 * Defines a downloadable instrument: the constructor defaults the provider symbol to the display
 * symbol, id builds the category-prefixed key shared with stored assets, starter returns a fixed
 * built-in list, and the JSON functions carry all four fields both ways.
 */
#include "Acquisition/MarketSymbol.hpp"

namespace quorla {

MarketSymbol::MarketSymbol(std::string symbol, std::string name, AssetClass category,
                           std::optional<std::string> yahoo)
    : symbol(std::move(symbol)), name(std::move(name)), category(category) {
    // Read from this->symbol because the parameter was moved from in the initialiser list; "AAPL"
    // with no provider symbol gets yahoo "AAPL".
    this->yahoo = yahoo ? std::move(*yahoo) : this->symbol;
}

std::string MarketSymbol::id() const {
    // Example: an index with symbol SPX gives rawValue(indexes) followed by ":SPX".
    std::string result(rawValue(category));
    result += ':';
    result += symbol;
    return result;
}

const std::vector<MarketSymbol>& MarketSymbol::starter() {
    using enum AssetClass;
    // Built once on first call and shared by all callers; entries without a fourth value download
    // under their display symbol, while indexes and crypto name provider forms such as "^GSPC" and
    // "BTC-USD".
    static const std::vector<MarketSymbol> list{
        {"AAPL", "Apple", stocks},
        {"MSFT", "Microsoft", stocks},
        {"NVDA", "NVIDIA", stocks},
        {"AMZN", "Amazon", stocks},
        {"GOOGL", "Alphabet", stocks},
        {"META", "Meta Platforms", stocks},
        {"TSLA", "Tesla", stocks},
        {"JPM", "JPMorgan Chase", stocks},
        {"XOM", "Exxon Mobil", stocks},
        {"BRK-B", "Berkshire Hathaway", stocks},
        {"IBM", "IBM", stocks},
        {"KO", "Coca-Cola", stocks},
        {"WMT", "Walmart", stocks},
        {"JNJ", "Johnson & Johnson", stocks},
        {"PG", "Procter & Gamble", stocks},
        {"COST", "Costco", stocks},
        {"SPX", "S&P 500", indexes, "^GSPC"},
        {"NDX", "Nasdaq 100", indexes, "^NDX"},
        {"DJI", "Dow Jones Industrial", indexes, "^DJI"},
        {"RUT", "Russell 2000", indexes, "^RUT"},
        {"IXIC", "Nasdaq Composite", indexes, "^IXIC"},
        {"FTSE", "FTSE 100", indexes, "^FTSE"},
        {"BTC", "Bitcoin", crypto, "BTC-USD"},
        {"ETH", "Ethereum", crypto, "ETH-USD"},
        {"SOL", "Solana", crypto, "SOL-USD"},
        {"ADA", "Cardano", crypto, "ADA-USD"},
        {"XRP", "XRP", crypto, "XRP-USD"},
        {"DOGE", "Dogecoin", crypto, "DOGE-USD"},
        {"GC=F", "Gold · Yahoo futures", commodities},
        {"SI=F", "Silver · Yahoo futures", commodities},
        {"CL=F", "WTI crude · Yahoo futures", commodities},
        {"BZ=F", "Brent crude · Yahoo futures", commodities},
        {"HG=F", "Copper · Yahoo futures", commodities},
        {"NG=F", "Natural gas · Yahoo futures", commodities},
        {"ZW=F", "Wheat · Yahoo futures", commodities},
        {"ZC=F", "Corn · Yahoo futures", commodities},
    };
    return list;
}

void to_json(Json& json, const MarketSymbol& symbol) {
    json = Json{{"symbol", symbol.symbol}, {"name", symbol.name}, {"category", symbol.category},
                {"yahoo", symbol.yahoo}};
}

void from_json(const Json& json, MarketSymbol& symbol) {
    symbol.symbol = json.at("symbol").get<std::string>();
    symbol.name = json.at("name").get<std::string>();
    symbol.category = json.at("category").get<AssetClass>();
    // Required here although the constructor can default it; to_json always writes it.
    symbol.yahoo = json.at("yahoo").get<std::string>();
}

} // namespace quorla
