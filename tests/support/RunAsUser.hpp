#pragma once

#include <cstdlib>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorla::test {

// The user and group "nobody": where root runs the tests, a user other than root, for whom file permissions hold.
inline constexpr uid_t kAnotherUser = 65534;

// Makes this process run as the user whose id `id` holds, in the group of the same id and no other; false when
// the system refuses. Header-only, for child programs that do not link the test support.
inline bool runAsUser(const char* id) {
    const auto user = static_cast<uid_t>(std::strtoul(id, nullptr, 10));
    return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(user)) == 0 && ::setuid(user) == 0;
}

} // namespace quorla::test
