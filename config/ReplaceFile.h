#pragma once
// Replacing a whole file so that it is either the old one or the new one,
// never a cut or empty mixture.
#include <optional>
#include <string>
#include <string_view>

namespace qel::config {

// Writes `bytes` to a new file beside `name` (beside the file a symbolic link
// points to), flushes it to the disk and renames it over the old file. The
// file gets the permission bits `mode`, by default those of the file it
// replaces (a new one: 0666 less the umask). A file that exists but is not
// writable for us is refused. On any failure throws qel::os::IoError
// (Code = errno) and leaves the old file as it was. After a replace, the
// temporary files of this name that writers which are gone left behind (a
// writer killed during its save) are removed; a live writer's stays.
void ReplaceFile(const std::string& name, std::string_view bytes,
                 std::optional<unsigned> mode = std::nullopt);

} // namespace qel::config
