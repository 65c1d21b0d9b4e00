#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorla::test {

// A fresh directory under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

// A file under tests/fixtures.
std::filesystem::path fixturePath(std::string_view relative);

// The build tree (for running the project's own executables from tests).
std::filesystem::path buildDirectory();
std::filesystem::path sourceDirectory();

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view contents);

} // namespace quorla::test
