#pragma once
// Root may read and write any file, so a test of a refusal becomes an ordinary
// user first. Call it in a child process (EXPECT_EXIT): it cannot be undone.
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qel::test {

// Exits with code 3 when the user cannot be changed.
inline void BecomeOrdinaryUser() {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0))
        std::_Exit(3);
}

// True when the user BecomeOrdinaryUser makes can enter `folder`, every folder
// above it included (asked of that user in a child process).
inline bool OrdinaryUserCanEnter(const std::string& folder) {
    if (::geteuid() != 0) return ::access(folder.c_str(), X_OK) == 0;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        BecomeOrdinaryUser();
        ::_exit(::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where fixtures for that user go: `preferred` when the user can enter it, else
// /tmp or /var/tmp. A checkout under a private folder (mktemp -d, mode 0700)
// keeps its build's temporary folder out of that user's reach. "" when no
// candidate is reachable.
inline std::string FolderTheOrdinaryUserCanEnter(const std::string& preferred) {
    for (const std::string& folder : {preferred, std::string("/tmp"), std::string("/var/tmp")})
        if (!folder.empty() && OrdinaryUserCanEnter(folder)) return folder;
    return "";
}

} // namespace qel::test
