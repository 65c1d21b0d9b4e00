#pragma once

#include <filesystem>
#include <thread>
#include <vector>

namespace quorla::test {

// Makes `name` a link to each of `targets` in turn, each switch a single rename, as fast as it can until
// destroyed: a writer that looks at a name and then opens it again sees two different files now and then.
class LinkSwitcher {
public:
    LinkSwitcher(std::filesystem::path name, std::vector<std::filesystem::path> targets);

private:
    std::jthread thread_;
};

} // namespace quorla::test
