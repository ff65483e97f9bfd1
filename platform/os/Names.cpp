/*
 * Handles paths as byte strings and finds the program's and its settings' folders. FullName makes
 * a path absolute by text alone, starting from the current folder when needed. ConfigFolder passes
 * ProgramFolder and two environment variables to ConfigFolderFor, which prefers a writable program
 * folder over one below the user's home. ProgramFolder ends its result with a slash, so a file
 * name can be appended directly.
 */
#include "platform/os/Names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qel::os {

const LeadByteTable& SystemLeadBytes() {
    static const LeadByteTable none;
    return none;
}

const LeadByteTable& Cp932LeadBytes() {
    // Built once, on the first call. The gap between the two ranges holds single-byte characters
    // such as half-width katakana.
    static const LeadByteTable table = [] {
        LeadByteTable t;
        for (int b = 0x81; b <= 0x9F; ++b)
            t.Lead[size_t(b)] = true;
        for (int b = 0xE0; b <= 0xFC; ++b)
            t.Lead[size_t(b)] = true;
        return t;
    }();
    return table;
}

size_t FindLastSeparator(std::string_view name, const LeadByteTable& table,
                         std::string_view separators) {
    // Scan forward so that a trail byte with a separator's value is never taken for one.
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (table.IsLead(b)) {
            // In the pair 0x83 0x5C the second byte equals a backslash and is skipped with its
            // lead byte. A lead byte at the very end moves i past the size, which ends the loop.
            i += 2;
            continue;
        }
        if (separators.find(char(b)) != std::string_view::npos) found = i;
        ++i;
    }
    return found;
}

std::string UpperCase(std::string_view text) {
    std::string up(text);
    // Only ASCII letters change, whatever the locale.
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return up;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    // An empty folder gives "/name"; an empty name just makes the folder end in a slash, which the
    // folder functions below use.
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

static std::string CurrentFolder() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer was too small and is worth another try; after other errors, such
        // as a deleted current folder, the root stands in.
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string FullName(std::string_view name) {
    std::string path =
        !name.empty() && name[0] == '/' ? std::string(name) : JoinPath(CurrentFolder(), name);
    // These views point into path, which must stay unchanged until full is built.
    std::vector<std::string_view> parts;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has no effect: "/a/../../b" becomes "/b". Links are not resolved.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (std::string_view part : parts) {
        full += '/';
        full += part;
    }
    return full.empty() ? "/" : full;
}

bool FileExists(const std::string& name) {
    struct stat st;
    // Devices and pipes count as files too; a dangling link does not exist here, since stat
    // follows links.
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramFolder() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return JoinPath(FullName("."), "");
        // readlink cuts a long result silently and adds no terminating zero, so a completely
        // filled buffer may hold only part of the path and is doubled.
        if (size_t(n) < buf.size()) {
            std::string exe(buf.data(), size_t(n));
            return exe.substr(0, exe.rfind('/') + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

std::string ConfigFolderFor(const std::string& programFolder, const char* xdgConfigHome,
                            const char* home) {
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0) return programFolder;
    // Relative values of the variable are to be ignored, as its convention says.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return JoinPath(JoinPath(xdgConfigHome, "qel"), "");
    // An unset and an empty home are treated alike and give "/.config/qel/".
    const std::string base = home && home[0] ? home : "/";
    return JoinPath(JoinPath(JoinPath(base, ".config"), "qel"), "");
}

std::string ConfigFolder() {
    return ConfigFolderFor(ProgramFolder(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

} // namespace qel::os
