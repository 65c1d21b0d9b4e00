#pragma once

#include "Models/PublishedValues.hpp"

#include <QObject>

#include "Acquisition/OnchainRecords.hpp"
#include "Support/Cancellation.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quorla {
class ZervClient;
}

namespace orvanel {

// Fetchers of the onchain feed report and of one token's detail. They block and run off the
// interface thread; they throw on failure and stop early (CancellationError) when the token asks.
using OnchainFeedFetcher = std::function<std::string(quorla::CancellationToken)>;
using OnchainDetailFetcher =
    std::function<std::string(const std::string& network, const std::string& address, quorla::CancellationToken)>;

// The two "zerv-onchain" requests through the backend client, with its own credential.
OnchainFeedFetcher onchainFeedFetcher(std::shared_ptr<quorla::ZervClient> client);
OnchainDetailFetcher onchainDetailFetcher(std::shared_ptr<quorla::ZervClient> client);

inline constexpr const char* kOnchainRefreshFailedText =
    "Could not refresh the onchain feed. Showing the previous snapshots with their original timestamps.";
inline constexpr const char* kOnchainUnavailableText =
    "Onchain feed unavailable. The live feed needs the onchain backend to be enabled.";
inline constexpr const char* kOnchainDetailFailedText = "Chart history could not load. Refresh to retry.";

// The state behind the Onchain Coins screen: the last feed report, its failure text, a cache of token
// details and the detail failure text. It lives on the interface thread; loads run in the background
// and publish there. A 401 or 403 from the backend drops the report and every detail, and loads that
// started before such a purge publish nothing.
class OnchainModel : public QObject, private PublishedValues<OnchainModel> {
    Q_OBJECT
    friend class PublishedValues<OnchainModel>;
public:
    enum class Property { report, error, loading, details, detailError };
    Q_ENUM(Property)

    explicit OnchainModel(QObject* parent = nullptr);

    const std::optional<quorla::OnchainReport>& report() const { return report_; }
    const std::optional<std::string>& error() const { return error_; }
    bool loading() const { return loading_; }
    const std::map<std::string, quorla::OnchainToken>& details() const { return details_; }
    const std::optional<std::string>& detailError() const { return detailError_; }
    // Ids whose detail load is in flight.
    const std::set<std::string>& pending() const { return pending_; }

    void setReport(std::optional<quorla::OnchainReport> report);
    // Forgets one token's cached detail, so the next detail load fetches it again.
    void removeDetail(const std::string& id);

    // Loads the feed unless a load runs already or there is no fetcher. `finished` runs on the
    // interface thread when the call is over, at once when it does nothing.
    void load(OnchainFeedFetcher fetch, quorla::CancellationToken token = {}, std::function<void()> finished = {});
    // Loads the row's detail unless one is in flight for its id, the cached one carries the row's
    // observed and analysed times, or there is no fetcher.
    void loadDetail(const quorla::OnchainToken& row, OnchainDetailFetcher fetch, quorla::CancellationToken token = {},
                    std::function<void()> finished = {});

signals:
    void changed(orvanel::OnchainModel::Property property);
    // A detail load for the id ended, whatever its outcome (also a stopped one): the id may be asked for again.
    void detailLoadEnded(const std::string& id);

private:
    // A 401 or 403 from the backend: the credential is not accepted, so nothing it sent may stay.
    bool purgeOnRejection(std::exception_ptr failure);

    std::optional<quorla::OnchainReport> report_;
    std::optional<std::string> error_;
    bool loading_ = false;
    std::map<std::string, quorla::OnchainToken> details_;
    std::optional<std::string> detailError_;
    std::set<std::string> pending_;
    std::uint64_t purgeEpoch_ = 0;
};

} // namespace orvanel
