#pragma once

#include <QObject>

#include "Acquisition/MarketQuote.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace quorla {
class ZervClient;
}

namespace orvanel {

// The backend's latest current quotes by asset id. It spaces its own requests (one in flight,
// at least 60 s apart), so callers may ask it to refresh as often as they like.
class MarketQuoteStore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit MarketQuoteStore(QObject* parent = nullptr, Clock clock = std::chrono::steady_clock::now);
    ~MarketQuoteStore() override;

    const std::map<std::string, quorla::MarketQuote>& rows() const { return rows_; }
    const std::optional<std::string>& error() const { return error_; }
    bool loading() const { return loading_; }

    void refresh(std::shared_ptr<quorla::ZervClient> client);
    // Replaces every row with the report's quotes; throws when the report does not decode.
    void apply(const std::string& report);

signals:
    void rowsChanged();
    void errorChanged();

private:
    void setError(std::optional<std::string> error);

    Clock clock_;
    std::map<std::string, quorla::MarketQuote> rows_;
    std::optional<std::string> error_;
    bool loading_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
    // Stops the request in flight when the store goes.
    std::stop_source stop_;
};

} // namespace orvanel
