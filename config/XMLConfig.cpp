#include "config/XMLConfig.h"

#include "config/IntegerText.h"
#include "config/ReplaceFile.h"
#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qel {

namespace {

[[noreturn]] void CannotRead(const std::string& name, int error) {
    throw os::IoError(error, "Cannot read file " + name + ": " + std::strerror(error));
}

[[noreturn]] void CannotWrite(const std::string& name, int error) {
    throw os::IoError(error, "Cannot write file " + name + ": " + std::strerror(error));
}

// True when `name` is a plain file holding exactly `bytes`.
bool Holds(const std::string& name, const std::string& bytes) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size == static_cast<off_t>(bytes.size());
    std::string there(same ? bytes.size() : 0, '\0');
    for (size_t done = 0; same && done < there.size();) {
        const ssize_t got = ::read(fd, there.data() + done, there.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            same = false;
        else
            done += static_cast<size_t>(got);
    }
    ::close(fd);
    return same && there == bytes;
}

// `kept` gets `bytes`; the copies before it move one generation up to
// kept.1 ... kept.N and the oldest is dropped. Only files and links move, so
// nothing else of the user's is renamed or lost; a copy of the same bytes is
// not kept twice. Throws os::IoError.
void KeepCopy(const std::string& kept, const std::string& bytes, unsigned mode) {
    if (Holds(kept, bytes)) return; // the same file met again (it could not be replaced)
    std::vector<std::string> names{kept};
    for (int i = 1; i <= TXMLConfig::BackupGenerations; ++i)
        names.push_back(kept + "." + std::to_string(i));
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            CannotWrite(name, errno);
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            CannotWrite(name, S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
    }
    for (size_t i = names.size() - 1; i > 0; --i)
        if (::rename(names[i - 1].c_str(), names[i].c_str()) != 0 && errno != ENOENT)
            CannotWrite(names[i], errno);
    config::ReplaceFile(kept, bytes, mode);
}

} // namespace

int32_t TextToInteger(const std::string& text) {
    if (const std::optional<int32_t> value = ParseInteger(text, StoreBlanks)) return *value;
    throw ConvertError("'" + text + "' is not a valid integer value");
}

TXMLConfig::TXMLConfig(const std::string& fileName) : Name(fileName) {
    Doc.Root.Name = "CONFIG";
    // Only a missing file starts afresh. One that is there but cannot be read
    // is refused, so that closing never replaces settings nobody has seen.
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) {
        if (errno == ENOENT) return; // the usual first start
        CannotRead(fileName, errno);
    }
    if (!S_ISREG(st.st_mode)) CannotRead(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    os::BinaryFile file;
    try {
        file.Open(fileName);
    } catch (const os::FileOpenError&) {
        CannotRead(fileName, ::access(fileName.c_str(), R_OK) == 0 ? EIO : errno);
    }
    const int64_t size = file.Size();
    if (size == 0) return;
    if (size > MaxFileSize) throw os::IoError(8, "Configuration file too large: " + fileName);
    std::string bytes(static_cast<size_t>(size), '\0');
    file.ReadExact(bytes.data(), bytes.size());
    file.Close();
    // Another program's file is not ours to rewrite, like a malformed one.
    xml::ParseOutcome parsed = xml::ParseDocument(bytes, fileName, "CONFIG");
    if (parsed.Doc) {
        Doc = std::move(*parsed.Doc);
        return;
    }
    // Closing replaces the file with the defaults; a hand-edited text that
    // went wrong stays beside it, or, when no copy can be made, in place.
    const std::string kept = fileName + BackupSuffix;
    std::string warning = "Warning: XML config parsing error: " + parsed.Error;
    try {
        KeepCopy(kept, bytes, st.st_mode & 07777);
    } catch (const os::IoError&) {
        std::cout << warning << std::endl;
        throw;
    }
    std::cout << warning << "; the file is kept as " << kept << std::endl;
}

TXMLConfig::~TXMLConfig() {
    if (Closed) return;
    try {
        WriteConfigFile();
    } catch (const std::exception&) {
        // Unreportable here; the old file is intact.
    }
}

std::string TXMLConfig::GetString(const std::string& path, const std::string& defaultValue) const {
    const std::string* value = xml::FindValue(Doc.Root, path);
    return value ? *value : defaultValue;
}

int32_t TXMLConfig::GetInteger(const std::string& path, int32_t defaultValue) const {
    // The default takes the same route as a stored text: -5 becomes "-5" and is parsed back. A
    // stored text such as "12a" throws and does not fall back to the default.
    return TextToInteger(GetString(path, std::to_string(defaultValue)));
}

bool TXMLConfig::GetBoolean(const std::string& path, bool defaultValue) const {
    std::string text = GetString(path, defaultValue ? "True" : "False");
    // Only ASCII letters are raised, so the result does not depend on the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    if (text == "TRUE") return true;
    if (text == "FALSE") return false;
    return defaultValue;
}

void TXMLConfig::SetString(const std::string& path, const std::string& value) {
    std::vector<std::string_view> segments;
    // The last segment is an attribute, so 256 segments make 255 elements below the root, 256
    // levels in all, which is just what the parser accepts.
    const bool fits = xml::SplitPath(path, segments) && segments.size() <= size_t(xml::MaxDepth) &&
                      std::all_of(segments.begin(), segments.end(), xml::IsValidName);
    if (!fits) throw std::invalid_argument("Invalid configuration path '" + path + "'");
    // XML has no way to carry the other control characters.
    if (std::any_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        }))
        throw std::invalid_argument("Invalid configuration value for '" + path + "'");
    // Every check is behind us here; creating elements any earlier would leave part of a path in
    // the tree after a refusal.
    xml::Element* at = &Doc.Root;
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        at = &at->ChildOrAppend(segments[i]);
    at->SetAttribute(segments.back(), value);
}

void TXMLConfig::SetInteger(const std::string& path, int32_t value) {
    SetString(path, std::to_string(value));
}

void TXMLConfig::SetBoolean(const std::string& path, bool value) {
    SetString(path, value ? "True" : "False");
}

void TXMLConfig::WriteConfigFile() const {
    config::ReplaceFile(Name, ConfigText());
}

void TXMLConfig::CloseConfig() {
    if (Closed) return;
    // Set before the write, so that a write that throws is not tried again by the destructor.
    Closed = true;
    WriteConfigFile();
}

} // namespace qel
