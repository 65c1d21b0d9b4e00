/*
 * The loop runs on a jthread whose destructor requests stop and joins, so switching continues
 * until the LinkSwitcher is destroyed.
 */
#include "support/LinkSwitcher.hpp"

#include <string>

namespace quorla::test {

LinkSwitcher::LinkSwitcher(std::filesystem::path name, std::vector<std::filesystem::path> targets)
    : thread_([name = std::move(name), targets = std::move(targets)](std::stop_token stop) {
          for (std::size_t turn = 0; !stop.stop_requested(); ++turn) {
              const auto next = name.string() + ".next";
              std::error_code ignored;
              std::filesystem::remove(next, ignored);
              // Turns cycle through the targets: with two targets, turns 0, 1, 2 pick 0, 1, 0.
              std::filesystem::create_symlink(targets[turn % targets.size()], next, ignored);
              std::filesystem::rename(next, name, ignored);
          }
      }) {}

} // namespace quorla::test
