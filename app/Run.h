#pragma once
// The program's story from the command line to the exit code.
#include <iosfwd>
#include <string>
#include <vector>

namespace qel {

// Exit codes: 0 done, 1 usage error or nothing to show, 2 the picture could not
// be decoded, 3 it was decoded in part.
int RunQel(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

} // namespace qel
