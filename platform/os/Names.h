#pragma once
// Path rules: "/" separates, a backslash is an ordinary character, "/" alone is
// the root (the part a drive root plays). Names are never cut to a length.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qel::os {

// Which bytes start a double-byte character in a code page.
struct LeadByteTable {
    std::array<bool, 256> Lead{};
    bool IsLead(unsigned char b) const { return Lead[b]; }
};

// UTF-8: no byte of a multi-byte character equals "/", so nothing needs stepping over.
const LeadByteTable& SystemLeadBytes();
// Code page 932: lead bytes 0x81..0x9F and 0xE0..0xFC.
const LeadByteTable& Cp932LeadBytes();

// Index of the last byte of name that is one of separators and not the second
// byte of a double-byte character; npos when there is none.
size_t FindLastSeparator(std::string_view name, const LeadByteTable& table,
                         std::string_view separators = "/");

// a..z to A..Z, every other byte unchanged.
std::string UpperCase(std::string_view text);

// folder + "/" + name without doubling the separator ("/" + "x" is "/x").
std::string JoinPath(std::string_view folder, std::string_view name);

// The full name of a relative or absolute name: resolved against the current
// folder, "." and ".." and repeated separators removed (lexically, links are not
// followed). A trailing "/" is kept off except for the root.
std::string FullName(std::string_view name);

// An existing file, following links; a folder does not count.
bool FileExists(const std::string& name);
bool FolderExists(const std::string& name);

// The folder of the running program (from /proc/self/exe), ending in "/".
std::string ProgramFolder();

// Where the settings file lives, ending in "/": programFolder when it can be
// written (a build tree, a portable install), otherwise $XDG_CONFIG_HOME/qel/,
// or $HOME/.config/qel/ when that variable is unset or not absolute. The
// folder is not created here.
std::string ConfigFolder();
std::string ConfigFolderFor(const std::string& programFolder, const char* xdgConfigHome,
                            const char* home);

} // namespace qel::os
