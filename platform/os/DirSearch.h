#pragma once
// Directory search: entries with attributes, "*" and "?" in the last name, in
// byte order of their names so that a folder always lists the same way.
#include <cstdint>
#include <string>
#include <vector>

namespace qel::os {

// Attribute bits of a search entry. System and archive are never set here;
// hidden means the name starts with ".".
constexpr uint32_t FILE_READONLY = 0x01;
constexpr uint32_t FILE_HIDDEN = 0x02;
constexpr uint32_t FILE_SYSTEM = 0x04;
constexpr uint32_t FILE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ANY = 0x37;

// Identity of a file on its file system: tells a folder reached twice apart.
struct FileId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    auto operator<=>(const FileId&) const = default;
};

struct TSearchRec {
    uint32_t Attr = 0;
    int64_t Time = 0; // modification time, seconds since the epoch
    int64_t Size = 0;
    std::string Name; // the last name only, never cut
    FileId Id;
};

// "*" matches any run of bytes, "?" any one byte; everything else itself.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Fills entry for one name, following links; false when it does not exist.
bool QueryEntry(const std::string& path, TSearchRec& entry);

class DirSearch {
  public:
    // Searches pattern (a name, or a folder followed by "/" and a last name that
    // may hold wildcards). Entries whose hidden, system or folder bits are not in
    // mask are left out. False when nothing matches.
    bool First(const std::string& pattern, uint32_t mask = FILE_ANY);
    // The following entry; false at the end.
    bool Next();
    const TSearchRec& Entry() const { return Entries[Index]; }

  private:
    std::vector<TSearchRec> Entries;
    size_t Index = 0;
};

} // namespace qel::os
