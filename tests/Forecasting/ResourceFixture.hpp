#pragma once

#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <string_view>

namespace quorla::test {

// Empty app and core resource folders that the resource locator reads while the object lives.
class ResourceFolders {
public:
    ResourceFolders() : scoped_(app_.path(), core_.path()) {}

    void writeApp(std::string_view name, std::string_view text) { writeFile(app_ / name, text); }
    void writeCore(std::string_view name, std::string_view text) { writeFile(core_ / name, text); }

private:
    TempDir app_;
    TempDir core_;
    ResourceLocator::ScopedOverride scoped_;
};

} // namespace quorla::test
