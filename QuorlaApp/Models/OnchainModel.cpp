/*
 * Holds the onchain feed report and a cache of per-token details, each fetched through a
 * caller-supplied fetcher on a background worker. A completion applies its result only if no
 * credential rejection has purged the model since its request began, which purgeEpoch_ tracks.
 * Cancellations are dropped silently. Other failures set a status text, and a 401 or 403 rejection
 * also clears the report and the details. Each load call ends by running its finished callback,
 * either at once when it starts nothing or from the completion.
 */
#include "Models/OnchainModel.hpp"

#include "Models/Background.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Acquisition/ZervNetworkError.hpp"
#include "Store/DataError.hpp"

namespace orvanel {
namespace {

// A stop asked for by the caller (the screen left, another token was picked) is no failure to report.
bool isCancellation(std::exception_ptr failure, const quorla::CancellationToken& token) {
    // A requested stop counts as a cancellation even when the failure itself was something else.
    if (token.stop_requested()) return true;
    try {
        std::rethrow_exception(failure);
    } catch (const quorla::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isRejectedCredential(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const quorla::ZervNetworkError& error) {
        // Only a rejected reply with status 401 or 403 counts; other statuses and other kinds of
        // failure do not purge.
        return error.kind() == quorla::ZervNetworkError::Kind::rejected &&
               (error.status() == 401 || error.status() == 403);
    } catch (...) {
        return false;
    }
}

// A cached detail stays current while both of its timestamps match the feed row's.
bool sameTimes(const quorla::OnchainToken& a, const quorla::OnchainToken& b) {
    return a.observedAt == b.observedAt && a.analyzedAt == b.analyzedAt;
}

} // namespace

// Each fetcher holds a share of the client, so its calls keep the client alive however long they
// run.
OnchainFeedFetcher onchainFeedFetcher(std::shared_ptr<quorla::ZervClient> client) {
    return [client = std::move(client)](quorla::CancellationToken token) {
        return client->request("zerv-onchain", quorla::Json{{"action", "report"}, {"compact", true}}, std::nullopt,
                               token);
    };
}

OnchainDetailFetcher onchainDetailFetcher(std::shared_ptr<quorla::ZervClient> client) {
    return [client = std::move(client)](const std::string& network, const std::string& address,
                                        quorla::CancellationToken token) {
        return client->request("zerv-onchain",
                               quorla::Json{{"action", "detail"}, {"network", network}, {"address", address}},
                               std::nullopt, token);
    };
}

OnchainModel::OnchainModel(QObject* parent) : QObject(parent) {}

void OnchainModel::setReport(std::optional<quorla::OnchainReport> report) {
    assign(report_, std::move(report), Property::report);
}

void OnchainModel::removeDetail(const std::string& id) {
    details_.erase(id);
    emit changed(Property::details);
}

// Bumping the epoch first makes the completions of requests started before the purge drop their
// results.
bool OnchainModel::purgeOnRejection(std::exception_ptr failure) {
    if (!isRejectedCredential(failure)) return false;
    ++purgeEpoch_;
    assign(report_, std::optional<quorla::OnchainReport>(), Property::report);
    assign(details_, std::map<std::string, quorla::OnchainToken>(), Property::details);
    return true;
}

void OnchainModel::load(OnchainFeedFetcher fetch, quorla::CancellationToken token, std::function<void()> finished) {
    if (!fetch || loading_) {
        if (finished) finished();
        return;
    }
    assign(loading_, true, Property::loading);
    // Captured so that a purge during the fetch, which bumps the epoch, discards this outcome;
    // loading still ends either way.
    const auto epoch = purgeEpoch_;
    runInBackground(
        this, [fetch = std::move(fetch), token] { return quorla::decodeOnchainReport(fetch(token)); },
        [this, epoch, token, finished = std::move(finished)](Outcome<quorla::OnchainReport>& outcome) {
            if (epoch == purgeEpoch_) {
                if (outcome.ok()) {
                    // A successful refresh also clears any earlier error.
                    assign(report_, std::optional(std::move(outcome.get())), Property::report);
                    assign(error_, std::optional<std::string>(), Property::error);
                } else if (!isCancellation(outcome.error(), token)) {
                    purgeOnRejection(outcome.error());
                    // If an older report is still shown, the text says the refresh failed; if
                    // there is none, it says the feed is unavailable. This is checked after the
                    // purge, so a rejection always reads as unavailable.
                    assign(error_, std::optional<std::string>(report_ ? kOnchainRefreshFailedText : kOnchainUnavailableText),
                           Property::error);
                }
            }
            assign(loading_, false, Property::loading);
            if (finished) finished();
        },
        BackgroundPool::waiting);
}

void OnchainModel::loadDetail(const quorla::OnchainToken& row, OnchainDetailFetcher fetch,
                              quorla::CancellationToken token, std::function<void()> finished) {
    const auto cached = details_.find(row.id);
    // Skips when a request for this id is already pending, or when the cached detail has the row's
    // observedAt and analyzedAt; finished still runs.
    if (!fetch || pending_.contains(row.id) || (cached != details_.end() && sameTimes(cached->second, row))) {
        if (finished) finished();
        return;
    }
    pending_.insert(row.id);
    const auto epoch = purgeEpoch_;
    runInBackground(
        this,
        [fetch = std::move(fetch), network = row.network, address = row.address, token] {
            auto detail = quorla::decodeOnchainDetail(fetch(network, address, token));
            // The backend answered for another token: nothing of it may stand in for the one asked for.
            if (detail.network != network || detail.address != address)
                throw quorla::DataError::invalid("The onchain detail reply is for another token.");
            return detail;
        },
        [this, id = row.id, epoch, token, finished = std::move(finished)](Outcome<quorla::OnchainToken>& outcome) {
            // Cleared before the epoch check, so a purged request does not block a later one for
            // the same id.
            pending_.erase(id);
            if (epoch == purgeEpoch_) {
                if (outcome.ok()) {
                    // The cache is bounded this way: once it holds more than 100 entries it is
                    // emptied before this one goes in, so it never holds more than 101.
                    if (details_.size() > 100) details_.clear();
                    details_.insert_or_assign(id, std::move(outcome.get()));
                    emit changed(Property::details);
                    assign(detailError_, std::optional<std::string>(), Property::detailError);
                } else if (!isCancellation(outcome.error(), token)) {
                    // The feed is as unavailable as the detail: say so where the status line shows it.
                    if (purgeOnRejection(outcome.error()))
                        assign(error_, std::optional<std::string>(kOnchainUnavailableText), Property::error);
                    assign(detailError_, std::optional<std::string>(kOnchainDetailFailedText), Property::detailError);
                }
            }
            // Sent for every finished request, including purged and cancelled ones, so views can
            // stop waiting on this id.
            emit detailLoadEnded(id);
            if (finished) finished();
        },
        BackgroundPool::waiting);
}

} // namespace orvanel
