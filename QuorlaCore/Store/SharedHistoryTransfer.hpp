#pragma once

#include "Store/SharedAssetRevision.hpp"
#include "Store/SharedHistoryPatch.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorla {

// One asset's update handed to the store: a whole snapshot body, or a patch chain that leads
// from the saved history to the release.
class SharedHistoryTransfer {
public:
    using PatchChain = std::vector<SharedHistoryPatch>;

    static SharedHistoryTransfer snapshot(SharedAssetRevision revision, std::string body) {
        return SharedHistoryTransfer(std::move(revision), std::move(body));
    }
    static SharedHistoryTransfer patches(SharedAssetRevision revision, PatchChain chain) {
        return SharedHistoryTransfer(std::move(revision), std::move(chain));
    }

    const SharedAssetRevision& revision() const { return revision_; }
    // The snapshot body, or nothing for a patch chain.
    const std::string* snapshotBody() const { return std::get_if<std::string>(&content_); }
    // The patch chain, or nothing for a snapshot.
    const PatchChain* patchChain() const { return std::get_if<PatchChain>(&content_); }

private:
    SharedHistoryTransfer(SharedAssetRevision revision, std::variant<std::string, PatchChain> content)
        : revision_(std::move(revision)), content_(std::move(content)) {}

    SharedAssetRevision revision_;
    std::variant<std::string, PatchChain> content_;
};

} // namespace quorla
