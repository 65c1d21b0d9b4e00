/*
 * Inline helpers for store tests. They build dated assets and compute the manifest revision record
 * for an exact snapshot body. They also build history patches whose digest is the SHA-256 of their
 * own JSON payload, and dump a SQLite database through the sqlite3 shell so tests can compare
 * files before and after. A snapshot body and its release record must come from the same string,
 * since the revision and byte count are derived from that text.
 */
#pragma once

#include "Store/Asset.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/Sha256.hpp"
#include "Store/SharedAssetRevision.hpp"
#include "Store/SharedHistoryPatch.hpp"
#include "support/TestSupport.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorla::test {

// Parses a day text and takes the value without checking it.
inline Date day(const char* text) { return *Dates::parse(text); }

// Daily bars at UTC midnight from `first`, closes rising from 100.
inline std::vector<PriceBar> dailyBars(const char* first, int count, double start = 100) {
    std::vector<PriceBar> bars;
    // Day numbers make the bars consecutive calendar days; for example ("2020-01-01", 3) gives
    // closes 100, 101, 102 on January 1–3.
    const auto firstDay = Dates::dayNumber(day(first));
    for (int i = 0; i < count; ++i) bars.push_back({Dates::fromDayNumber(firstDay + i), start + i});
    return bars;
}

inline Asset makeAsset(AssetClass category, std::string symbol, std::vector<PriceBar> bars,
                       std::string source = "Yahoo Finance") {
    Asset asset(std::move(symbol), "Test Asset", category, "USD", std::move(bars), std::move(source),
                "Adjusted close", false);
    // The provider symbol mirrors the display symbol.
    asset.providerSymbol = asset.symbol;
    return asset;
}

inline std::string snapshotBody(const Asset& asset) { return Json(asset).dump(); }

// The manifest entry that describes exactly this snapshot body.
inline SharedAssetRevision releaseOf(const Asset& asset, const std::string& body) {
    SharedAssetRevision release;
    release.assetID = asset.id();
    // The revision is the SHA-256 of the body text and `bytes` is its length, so the body must be
    // the exact string later read back.
    release.revision = sha256DigestText(body);
    release.bytes = static_cast<std::int64_t>(body.size());
    release.observations = static_cast<std::int64_t>(asset.bars.size());
    // First and last days are empty strings for an asset with no bars.
    release.firstDay = asset.bars.empty() ? "" : Dates::string(asset.bars.front().date);
    release.lastDay = asset.bars.empty() ? "" : Dates::string(asset.bars.back().date);
    release.source = asset.source;
    release.basis = asset.adjustment;
    return release;
}

inline SharedHistoryPatch patchFromPayload(const Json& payload) {
    const std::string body = payload.dump();
    // The patch's digest is computed over the same dumped text it carries.
    return SharedHistoryPatch(body, sha256DigestText(body));
}

// The payload that turns a history at baseRevision into `target`, keeping its first startIndex bars.
inline Json patchPayload(const std::string& baseRevision, const std::string& revision, const Asset& target,
                         std::size_t startIndex) {
    // Metadata is the target without its bars; the bars travel separately as the tail.
    Asset metadata = target;
    metadata.bars.clear();
    // Bars before startIndex are omitted; startIndex must not exceed the target's bar count.
    const std::vector<PriceBar> tail(target.bars.begin() + static_cast<std::ptrdiff_t>(startIndex), target.bars.end());
    return Json{{"version", 1},          {"baseRevision", baseRevision}, {"revision", revision},
                {"startIndex", startIndex}, {"metadata", metadata},        {"bars", tail}};
}

inline SharedHistoryPatch makePatch(const std::string& baseRevision, const std::string& revision, const Asset& target,
                                    std::size_t startIndex) {
    return patchFromPayload(patchPayload(baseRevision, revision, target, startIndex));
}

// The database as the sqlite3 shell dumps it: schema and every row, the yardstick of "unchanged".
inline std::string sqliteDump(const std::filesystem::path& database) {
    // The database path is wrapped in single quotes, and -readonly keeps the dump from writing to
    // the file.
    const std::string command = "sqlite3 -readonly '" + database.string() + "' .dump";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run sqlite3");
    std::string dump;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns zero at end of output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dump.append(buffer, n);
    // A non-zero exit status from the shell throws, so a failed dump never passes as an empty one.
    if (::pclose(pipe) != 0) throw std::runtime_error("sqlite3 .dump failed for " + database.string());
    return dump;
}

} // namespace quorla::test
