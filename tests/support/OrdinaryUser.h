#pragma once
// Root may read and write any file, so a test of a refusal becomes an ordinary
// user first. Call it in a child process (EXPECT_EXIT): it cannot be undone.
#include <cstdlib>
#include <grp.h>
#include <unistd.h>

namespace qel::test {

// Exits with code 3 when the user cannot be changed.
inline void BecomeOrdinaryUser() {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0))
        std::_Exit(3);
}

} // namespace qel::test
