#pragma once

#include "Acquisition/Uuid.hpp"
#include "Store/Asset.hpp"
#include "Support/Cancellation.hpp"
#include "Support/HttpClient.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorla {

class HistoryStore;

// The administration tool's client of the shared market-history archive: two tables and a commit
// procedure behind the backend project's REST interface, reached with the project's secret key.
// The desktop application never makes one.
class SupabaseArchive {
public:
    static constexpr const char* kProjectDomainSuffix = ".supabase.co";
    static constexpr const char* kSecretKeyPrefix = "sb_secret_";
    static constexpr std::size_t kBatchSize = 500;
    static constexpr std::size_t kMaximumReplyBytes = 64 * 1024 * 1024;

    // One row of "quorla_assets".
    struct Header {
        std::string id;
        Asset metadata;
        std::optional<Uuid> currentVersion;
        std::optional<std::int64_t> observationCount;
    };

    // One row of "quorla_daily_prices".
    struct Record {
        std::string assetID;
        Uuid version;
        std::string day;
        double close = 0;
        std::optional<double> open, high, low, rawClose, adjustedClose, volume;
    };

    // The argument of "rpc/quorla_commit_history".
    struct Commit {
        std::string id;
        Uuid version;
        std::int64_t count = 0;
        Asset metadata;
    };

    using Progress = std::function<void(const std::string& line)>;
    // Waits between attempts; must throw CancellationError when the token asks to stop.
    using Sleeper = std::function<void(double seconds, CancellationToken token)>;

    // Checks the project address and the key; throws DataError.
    SupabaseArchive(const std::string& url, std::string secret, std::shared_ptr<HttpClient> session);
    SupabaseArchive(const std::string& url, std::string secret, std::shared_ptr<HttpClient> session, Sleeper sleeper);

    // Publishes each asset's complete history under a new version, in list order.
    void push(const std::vector<Asset>& assets, const Progress& progress, CancellationToken token = {}) const;
    // Restores every asset that has a current version into the store, in id order.
    void pull(HistoryStore& store, const Progress& progress, CancellationToken token = {}) const;

private:
    using Query = std::vector<std::pair<std::string, std::string>>;

    std::string request(const std::string& path, const std::string& method, const Query& query,
                        const std::optional<std::string>& body, const std::optional<std::string>& preference,
                        CancellationToken token) const;
    std::vector<Header> currentHeaders(CancellationToken token) const;
    std::vector<Record> currentRecords(const Header& header, CancellationToken token) const;

    std::string origin_;
    std::string secret_;
    std::shared_ptr<HttpClient> session_;
    Sleeper sleeper_;
};

void to_json(OrderedJson& json, const SupabaseArchive::Header& header);
void from_json(const Json& json, SupabaseArchive::Header& header);
void to_json(OrderedJson& json, const SupabaseArchive::Record& record);
void from_json(const Json& json, SupabaseArchive::Record& record);
void to_json(OrderedJson& json, const SupabaseArchive::Commit& commit);

} // namespace quorla
