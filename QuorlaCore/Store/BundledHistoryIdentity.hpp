#pragma once

#include "Store/Asset.hpp"

#include <map>
#include <string>
#include <vector>

// Fingerprints of the histories shipped in the seed database, so that a shared release may replace
// an untouched seed copy but never a history that an import or download changed.
namespace quorla::BundledHistoryIdentity {

// Asset id → fingerprints of the shipped histories under that id.
using Fingerprints = std::map<std::string, std::vector<std::string>>;

inline constexpr const char* kResourceName = "bundled-history-fingerprints.json";

// The shipped fingerprints, read once on first use; empty when the resource is missing or unreadable.
const Fingerprints& bundled();

// Reads the resource now, without caching (what bundled() does once).
Fingerprints load();

// The complete asset record, every bar included, as compact JSON with sorted keys and "/" written
// as "\/". Throws the JSON writer's error for a non-finite number.
std::string canonicalEncoding(const Asset& asset);

// Digest text of the SHA-256 of the canonical encoding.
std::string fingerprint(const Asset& asset);

// Whether the asset's fingerprint is listed under its id; false without an entry or when it cannot
// be fingerprinted.
bool matches(const Asset& asset, const Fingerprints& fingerprints);

// One fingerprint per asset, keyed by id: the content of the resource for a seed database.
Fingerprints fingerprintsOf(const std::vector<Asset>& assets);

} // namespace quorla::BundledHistoryIdentity
