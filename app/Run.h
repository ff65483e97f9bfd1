#pragma once
// The program's story from the command line to the exit code.
#include <iosfwd>
#include <string>
#include <vector>

namespace qel {

// Exit codes: 0 done, 1 usage error. With the window: -1 (255) when the host or
// the window system cannot start, -2 (254) without a message queue. With a
// dump: 1 nothing to show, 2 the picture could not be decoded, 3 it was decoded
// in part.
int RunQel(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

} // namespace qel
