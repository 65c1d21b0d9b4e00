/*
 * Uploads local price histories to a Supabase project's REST interface and restores them from it.
 * Every call goes through request, which builds the URL from the checked project origin, adds the
 * secret key headers, refuses redirects and retries retryable statuses with a wait. push writes,
 * for each asset, a header row, then its daily prices in batches under a new random version, and
 * finally calls the commit function with the bar count. pull pages through the headers that have a
 * current version, pages through each header's records for that version, checks the count against
 * the header and replaces the local history.
 */
#include "Acquisition/SupabaseArchive.hpp"

#include "Acquisition/HttpRetry.hpp"
#include "Acquisition/UrlEncoding.hpp"
#include "Acquisition/UrlParts.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/JsonInteger.hpp"

#include <algorithm>
#include <cmath>

namespace quorla {

namespace {

// Counts the first try, so at most three waits happen between four sends.
constexpr int kMaximumAttempts = 4;
constexpr double kRequestTimeout = 60;

DataError addressError() {
    return DataError::invalid("Use your HTTPS Supabase project URL (https://your-project-ref.supabase.co).");
}

// Only the prefix is checked; a key of this form is also sent as a Bearer token in request.
bool isJsonWebToken(const std::string& key) { return key.starts_with("eyJ"); }

// The origin ("https://host[:port]") of a valid project address; throws the address message otherwise.
std::string checkedOrigin(const std::string& url) {
    // Rejects any address that is not https or that has credentials, a query, a fragment or a path
    // other than empty or "/".
    const auto parts = UrlParts::parse(url);
    if (!parts || parts->scheme != "https" || !parts->host || parts->user || parts->password || parts->query ||
        parts->fragment || !(parts->path.empty() || parts->path == "/"))
        throw addressError();
    const std::string& host = *parts->host;
    const std::string suffix = SupabaseArchive::kProjectDomainSuffix;
    // The host must end with the project domain suffix and be strictly longer than it, so the bare
    // suffix is refused.
    if (host.size() <= suffix.size() || !host.ends_with(suffix)) throw addressError();
    return "https://" + host + (parts->port ? ":" + *parts->port : "");
}

// Converts the asset's Json form into OrderedJson by reparsing its serialised text, because the
// two JSON types cannot be assigned to each other directly.
OrderedJson embedded(const Asset& asset) { return OrderedJson::parse(Json(asset).dump()); }

// Header and commit metadata carry no bars; the bars travel separately as Record batches.
Asset withoutBars(const Asset& asset) {
    Asset metadata = asset;
    metadata.bars.clear();
    return metadata;
}

Uuid uuidMember(const Json& json, const char* key) {
    const auto& value = json.at(key);
    // Failures are thrown as Json exceptions (302 for a wrong type, 501 for bad UUID text), so
    // they surface like any other JSON decoding error.
    if (!value.is_string()) throw Json::type_error::create(302, std::string(key) + " must be a string", &value);
    const auto uuid = Uuid::parse(value.get_ref<const std::string&>());
    if (!uuid) throw Json::other_error::create(501, std::string(key) + " is not a UUID", &value);
    return *uuid;
}

template <class T>
void putOrNull(OrderedJson& json, const char* key, const std::optional<T>& value) {
    // An empty optional is written as an explicit null rather than left out, so each record object
    // carries every column key.
    if (value) {
        json[key] = *value;
    } else {
        json[key] = nullptr;
    }
}

void report(const SupabaseArchive::Progress& progress, const std::string& line) {
    if (progress) progress(line);
}

} // namespace

void to_json(OrderedJson& json, const SupabaseArchive::Header& header) {
    json = OrderedJson::object();
    // current_version and observation_count are written only when set; push sets a count of 0 and
    // leaves the version out.
    json["id"] = header.id;
    json["metadata"] = embedded(header.metadata);
    if (header.currentVersion) json["current_version"] = header.currentVersion->string();
    if (header.observationCount) json["observation_count"] = *header.observationCount;
}

void from_json(const Json& json, SupabaseArchive::Header& header) {
    header.id = json.at("id").get<std::string>();
    header.metadata = json.at("metadata").get<Asset>();
    const auto version = json.find("current_version");
    // Resetting first keeps a reused Header from keeping an earlier value when the key is now
    // absent or null.
    header.currentVersion.reset();
    if (version != json.end() && !version->is_null()) header.currentVersion = uuidMember(json, "current_version");
    const auto count = json.find("observation_count");
    header.observationCount.reset();
    if (count != json.end() && !count->is_null()) header.observationCount = requiredInteger(json, "observation_count");
}

void to_json(OrderedJson& json, const SupabaseArchive::Record& record) {
    json = OrderedJson::object();
    json["asset_id"] = record.assetID;
    json["version"] = record.version.string();
    json["day"] = record.day;
    json["close"] = record.close;
    putOrNull(json, "open", record.open);
    putOrNull(json, "high", record.high);
    putOrNull(json, "low", record.low);
    putOrNull(json, "raw_close", record.rawClose);
    putOrNull(json, "adjusted_close", record.adjustedClose);
    putOrNull(json, "volume", record.volume);
}

void from_json(const Json& json, SupabaseArchive::Record& record) {
    record.assetID = json.at("asset_id").get<std::string>();
    record.version = uuidMember(json, "version");
    record.day = json.at("day").get<std::string>();
    const auto& close = json.at("close");
    // close is required and must be numeric; a null or missing close fails the page.
    if (!close.is_number()) throw Json::type_error::create(302, "close must be a number", &close);
    record.close = close.get<double>();
    record.open = getOptional<double>(json, "open");
    record.high = getOptional<double>(json, "high");
    record.low = getOptional<double>(json, "low");
    record.rawClose = getOptional<double>(json, "raw_close");
    record.adjustedClose = getOptional<double>(json, "adjusted_close");
    record.volume = getOptional<double>(json, "volume");
}

void to_json(OrderedJson& json, const SupabaseArchive::Commit& commit) {
    json = OrderedJson::object();
    json["p_id"] = commit.id;
    json["p_version"] = commit.version.string();
    json["p_count"] = commit.count;
    json["p_metadata"] = embedded(commit.metadata);
}

SupabaseArchive::SupabaseArchive(const std::string& url, std::string secret, std::shared_ptr<HttpClient> session)
    : SupabaseArchive(url, std::move(secret), std::move(session), HttpRetry::sleepFor) {}

// checkedOrigin runs in the initialiser list, so a bad URL throws before the key is looked at.
SupabaseArchive::SupabaseArchive(const std::string& url, std::string secret, std::shared_ptr<HttpClient> session,
                                 Sleeper sleeper)
    : origin_(checkedOrigin(url)), secret_(std::move(secret)), session_(std::move(session)),
      sleeper_(std::move(sleeper)) {
    // The key must carry the secret-key prefix or have the JSON-web-token form; anything else is
    // refused before any request is made.
    if (!secret_.starts_with(kSecretKeyPrefix) && !isJsonWebToken(secret_))
        throw DataError::invalid("The administration CLI requires a Supabase secret/service-role key in "
                                 "SUPABASE_SECRET_KEY. Do not embed it in the desktop app.");
}

std::string SupabaseArchive::request(const std::string& path, const std::string& method, const Query& query,
                                     const std::optional<std::string>& body,
                                     const std::optional<std::string>& preference, CancellationToken token) const {
    HttpRequest call;
    call.method = method;
    call.url = origin_ + "/rest/v1/" + path;
    // Each name and value is percent-encoded, with '?' before the first pair and '&' before later
    // ones; {{"on_conflict","id"}} on quorla_assets gives
    // ".../rest/v1/quorla_assets?on_conflict=id".
    for (std::size_t i = 0; i < query.size(); ++i) {
        call.url += i == 0 ? '?' : '&';
        call.url += percentEncodedQueryComponent(query[i].first) + "=" + percentEncodedQueryComponent(query[i].second);
    }
    if (body) call.body = *body;
    call.headers.push_back({"apikey", secret_});
    if (isJsonWebToken(secret_)) call.headers.push_back({"Authorization", "Bearer " + secret_});
    call.headers.push_back({"Content-Type", "application/json"});
    if (preference) call.headers.push_back({"Prefer", *preference});
    call.idleTimeout = kRequestTimeout;
    call.maximumBytes = kMaximumReplyBytes;
    // A redirect would carry the secret key to whatever host it names.
    call.refuseRedirects = true;

    // Each pass sends the same request; only a retryable status on an attempt before the fourth
    // leads to a sleep and another send.
    for (int attempt = 1;; ++attempt) {
        auto reply = session_->send(call, token);
        // A status below 100 is not an HTTP reply status and is never retried.
        if (reply.status < 100) throw DataError::invalid("Unexpected archive response.");
        if (reply.status >= 200 && reply.status <= 299) return std::move(reply.body);
        if (reply.status >= 300 && reply.status <= 399)
            throw DataError::invalid("Supabase HTTP " + std::to_string(reply.status) + " at " + path +
                                     ": redirects are not followed. Check the project URL.");
        if (!HttpRetry::isRetryable(reply.status) || attempt == kMaximumAttempts)
            throw DataError::invalid("Supabase HTTP " + std::to_string(reply.status) + " at " + path +
                                     ". Check the schema migration, project URL and server credentials.");
        // Waits for the longer of the server's Retry-After and the backoff; backoff receives 0, 1
        // and 2 for the first three attempts.
        const double wait = std::max(HttpRetry::serverWait(reply.header("Retry-After"), Date::now()),
                                     HttpRetry::backoff(reply.status, attempt - 1));
        // The sleeper receives the token, so the wait can be cut short by cancellation.
        sleeper_(wait, token);
    }
}

void SupabaseArchive::push(const std::vector<Asset>& assets, const Progress& progress, CancellationToken token) const {
    for (const auto& asset : assets) {
        // Cancellation is checked between assets; within an asset it works only through the
        // requests and sleeps that receive the token.
        if (token.stop_requested()) throw CancellationError();
        // This check runs per asset, so assets before a demo asset have already been uploaded when
        // it throws.
        if (asset.isDemo) throw DataError::invalid("Cannot upload synthetic data to the real-data archive.");
        const auto version = Uuid::random();
        const auto id = asset.id();
        const auto metadata = withoutBars(asset);

        // ignore-duplicates leaves an existing header row as it is; only a new asset gets this
        // placeholder with a count of 0.
        const Header header{id, metadata, std::nullopt, 0};
        request("quorla_assets", "POST", {{"on_conflict", "id"}}, OrderedJson::array({header}).dump(),
                "resolution=ignore-duplicates,return=minimal", token);

        const auto total = asset.bars.size();
        // If kBatchSize were 1000, 2500 bars would go as [0,1000), [1000,2000) and [2000,2500),
        // reporting 1000/2500, 2000/2500 and 2500/2500.
        for (std::size_t start = 0; start < total; start += kBatchSize) {
            const auto end = std::min(start + kBatchSize, total);
            auto batch = OrderedJson::array();
            for (std::size_t i = start; i < end; ++i) {
                const auto& bar = asset.bars[i];
                batch.push_back(Record{id, version, Dates::string(bar.date), bar.close, bar.open, bar.high, bar.low,
                                       bar.rawClose, bar.adjustedClose, bar.volume});
            }
            // merge-duplicates on (asset_id, version, day) turns a re-sent batch into an update
            // rather than a conflict.
            request("quorla_daily_prices", "POST", {{"on_conflict", "asset_id,version,day"}}, batch.dump(),
                    "resolution=merge-duplicates,return=minimal", token);
            report(progress, asset.symbol + ": uploaded " + std::to_string(end) + "/" + std::to_string(total));
        }

        const Commit commit{id, version, static_cast<std::int64_t>(total), metadata};
        // Called only after every batch succeeds, passing the bar count that pull later compares
        // with the records it reads.
        request("rpc/quorla_commit_history", "POST", {}, OrderedJson(commit).dump(), std::nullopt, token);
        report(progress, asset.symbol + ": published complete history");
    }
}

std::vector<SupabaseArchive::Header> SupabaseArchive::currentHeaders(CancellationToken token) const {
    // Paged by the last id read rather than by offset, so a header added or removed meanwhile
    // can never shift an unread one past the page boundary.
    std::vector<Header> headers;
    // Each page asks for ids greater than the last id read; the loop ends only on an empty page,
    // so a short final page costs one more request.
    for (;;) {
        Query query{{"select", "id,metadata,current_version,observation_count"},
                    {"current_version", "not.is.null"},
                    {"order", "id"},
                    {"limit", std::to_string(kBatchSize)}};
        if (!headers.empty()) query.emplace_back("id", "gt." + headers.back().id);
        const auto page = Json::parse(request("quorla_assets", "GET", query, std::nullopt, std::nullopt, token))
                              .get<std::vector<Header>>();
        // A first page that is empty gives an empty list, and pull then restores nothing.
        if (page.empty()) return headers;
        headers.insert(headers.end(), page.begin(), page.end());
    }
}

std::vector<SupabaseArchive::Record> SupabaseArchive::currentRecords(const Header& header,
                                                                     CancellationToken token) const {
    std::vector<Record> records;
    for (;;) {
        // Reads only the rows of the header's current version, ordered by day and paged by the
        // last day read; the caller must pass a header whose currentVersion is set.
        Query query{{"asset_id", "eq." + header.id},
                    {"version", "eq." + header.currentVersion->string()},
                    {"order", "day"},
                    {"limit", std::to_string(kBatchSize)}};
        if (!records.empty()) query.emplace_back("day", "gt." + records.back().day);
        const auto page = Json::parse(request("quorla_daily_prices", "GET", query, std::nullopt, std::nullopt, token))
                              .get<std::vector<Record>>();
        if (page.empty()) return records;
        records.insert(records.end(), page.begin(), page.end());
    }
}

void SupabaseArchive::pull(HistoryStore& store, const Progress& progress, CancellationToken token) const {
    for (const auto& header : currentHeaders(token)) {
        // The query already filters out null versions; this also keeps currentRecords from reading
        // an empty optional.
        if (!header.currentVersion) continue;
        const auto records = currentRecords(header, token);
        // A missing count, or a count that differs from the rows read, stops the whole pull;
        // assets restored before this one stay replaced.
        if (!header.observationCount || *header.observationCount != static_cast<std::int64_t>(records.size()))
            throw DataError::invalid("Archive changed or is incomplete for " + header.id +
                                     "; local history preserved. Try pulling again.");
        Asset asset = header.metadata;
        asset.bars.clear();
        asset.bars.reserve(records.size());
        for (const auto& record : records) {
            const auto day = Dates::parse(record.day);
            // A bad day string or a non-finite close fails the pull before this asset's local
            // history is touched.
            if (!day || !std::isfinite(record.close)) throw DataError::invalid("Invalid daily price in Supabase archive.");
            asset.bars.push_back(PriceBar{*day, record.close, record.open, record.high, record.low, record.rawClose,
                                          record.adjustedClose, record.volume});
        }
        // Guards against metadata whose derived id differs from the row it was stored under, which
        // would otherwise replace another asset's history.
        if (asset.id() != header.id) throw DataError::invalid("Archive metadata does not match its asset identifier.");
        store.replace(asset, true);
        report(progress, asset.symbol + ": restored " + std::to_string(asset.bars.size()) + " daily observations");
    }
}

} // namespace quorla
