/*
 * Takes a snapshot of matching folder entries and then steps through it. First collects the names
 * that fit the pattern, sorts them, looks each one up and keeps the records that pass the
 * attribute mask. Next only moves an index over that stored list, so later changes on disk do not
 * show. A pattern without wildcards needs no folder scan and goes through QueryEntry, which shares
 * FillEntry with the scan.
 */
#include "platform/os/DirSearch.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace qel::os {

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    // Iterative match with one backtrack point: linear enough for file names.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more byte of the name and matching resumes behind it. With
            // "*.txt" and "a.b.txt", "b" fails against "t", so the star grows from "a" to "a.b"
            // and the rest fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over may match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

static std::string LastName(const std::string& path) {
    if (path == "/") return path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// at: the folder's descriptor for a name in it, or AT_FDCWD for a path.
static bool FillEntry(int at, const char* path, TSearchRec& entry) {
    struct stat st;
    if (::fstatat(at, path, &st, 0) != 0) return false;
    entry.Attr = 0;
    if (S_ISDIR(st.st_mode)) entry.Attr |= FILE_DIRECTORY;
    // Read-only means no write bit for owner, group or others: mode 0444 counts, 0644 does not,
    // whoever runs the program.
    if ((st.st_mode & 0222) == 0) entry.Attr |= FILE_READONLY;
    // Reads entry.Name, so callers must set it before the call.
    if (!entry.Name.empty() && entry.Name[0] == '.') entry.Attr |= FILE_HIDDEN;
    entry.Time = st.st_mtim.tv_sec;
    entry.Size = st.st_size;
    entry.Id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool QueryEntry(const std::string& path, TSearchRec& entry) {
    if (path.empty()) return false;
    entry.Name = LastName(path);
    return FillEntry(AT_FDCWD, path.c_str(), entry);
}

// A hidden folder has 0x12; with mask 0x10 the bit 0x02 is left over and the entry is dropped. The
// read-only bit never excludes one.
static bool Wanted(const TSearchRec& e, uint32_t mask) {
    const uint32_t special = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
    return (e.Attr & special & ~mask) == 0;
}

bool DirSearch::First(const std::string& pattern, uint32_t mask) {
    Entries.clear();
    Index = 0;
    const size_t slash = pattern.rfind('/');
    const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (last.find_first_of("*?") == std::string::npos) {
        TSearchRec e;
        if (QueryEntry(pattern, e) && Wanted(e, mask)) Entries.push_back(std::move(e));
        return !Entries.empty();
    }
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return false;
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir.get()))
        if (MatchWildcard(last, d->d_name)) names.emplace_back(d->d_name);
    std::sort(names.begin(), names.end()); // std::string compares bytes as unsigned
    // Names looked up in the open folder: no path walk per entry.
    const int at = ::dirfd(dir.get());
    // The descriptor belongs to dir, which must stay open until this loop ends.
    for (std::string& name : names) {
        TSearchRec e;
        e.Name = std::move(name);
        // An entry that vanished or is a dangling link has nothing to show.
        if (!FillEntry(at, e.Name.c_str(), e)) continue;
        if (Wanted(e, mask)) Entries.push_back(std::move(e));
    }
    return !Entries.empty();
}

bool DirSearch::Next() {
    // Adding to Index instead of subtracting from the size avoids an unsigned wrap on an empty
    // list. At the end Index stays on the last entry.
    if (Index + 1 >= Entries.size()) {
        Index = Entries.size() ? Entries.size() - 1 : 0;
        return false;
    }
    ++Index;
    return true;
}

} // namespace qel::os
