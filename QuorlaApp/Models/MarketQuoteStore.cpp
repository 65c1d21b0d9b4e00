/*
 * Fetches the backend's quote report on a background worker and keeps the latest rows by asset id.
 * Refresh limits how often it runs by itself. The completion callback applies the report or
 * records a generic error text. The destructor signals the stop source, asking any request still
 * running to stop.
 */
#include "Models/MarketQuoteStore.hpp"

#include "Models/Background.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Support/Json.hpp"

namespace orvanel {

MarketQuoteStore::MarketQuoteStore(QObject* parent, Clock clock) : QObject(parent), clock_(std::move(clock)) {}

MarketQuoteStore::~MarketQuoteStore() { stop_.request_stop(); }

void MarketQuoteStore::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    emit errorChanged();
}

void MarketQuoteStore::refresh(std::shared_ptr<quorla::ZervClient> client) {
    if (loading_ || !client) return;
    const auto now = clock_();
    // Attempts are at least 60 s apart, whether or not they succeed: one at t=0 blocks another
    // until t=60.
    if (lastAttempt_ && now - *lastAttempt_ < std::chrono::seconds(60)) return;
    loading_ = true;
    lastAttempt_ = now;
    runInBackground(
        this,
        [client, stop = stop_.get_token()] {
            return client->request("zerv-quotes", quorla::Json{{"action", "report"}}, std::nullopt, stop);
        },
        [this](Outcome<std::string>& outcome) {
            try {
                if (!outcome.ok()) std::rethrow_exception(outcome.error());
                apply(outcome.get());
                setError(std::nullopt);
            } catch (...) {
                setError("Quote refresh unavailable");
            }
            loading_ = false;
        },
        BackgroundPool::waiting);
}

void MarketQuoteStore::apply(const std::string& report) {
    const auto json = quorla::Json::parse(report);
    std::map<std::string, quorla::MarketQuote> rows;
    const auto& quotes = json.at("quotes");
    if (!quotes.is_array()) throw quorla::Json::type_error::create(302, "quotes must be an array", &quotes);
    for (const auto& row : quotes) {
        auto quote = row.get<quorla::MarketQuote>();
        // A duplicate asset id keeps the later row.
        rows.insert_or_assign(quote.assetID, std::move(quote));
    }
    // Rows are swapped in only after every row decodes, so a bad report leaves the old ones in
    // place.
    rows_ = std::move(rows);
    emit rowsChanged();
}

} // namespace orvanel
