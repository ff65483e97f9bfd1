/*
 * Names, writes and checks PNG thumbnails kept in a cache folder shared between programs. StampOf
 * turns a file into a URI, time and size; the URI's hash gives the name under which both
 * thumbnails and fail records are stored, and the whole stamp goes into the PNG as text keys.
 * Matches later reads those keys back and compares them with a fresh stamp, so a file whose time
 * has changed no longer matches. An empty root switches writing off.
 */
#include "core/ThumbnailCache.h"

#include "platform/os/File.h"
#include "platform/image/PngWriter.h"

#include <md5.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

// Kept in ascending order, because CacheFolderFor returns the first entry that is large enough.
constexpr CacheFolder Folders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// The keys of a cache file are in its first chunks; a file that buries them
// deeper is not one of ours to trust.
constexpr int64_t MaxKeyBytes = 64 * 1024;

// strchr also finds the terminating zero of its list, hence the separate test of c. Bytes from
// 0x80 up are not in the list, so UTF-8 names are escaped byte by byte.
bool PathByte(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("-_.!~*'()/:@&=+$,", c) != nullptr && c != 0;
}

// Works on the text alone, without following links: "/a/./b/../c" becomes "/a/c", and a ".." at
// the root is dropped. Different spellings of one path thus give one URI, and so one cache name.
std::string AbsolutePath(const std::string& name) {
    std::string whole = name;
    if (whole.empty() || whole[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) whole = std::string(cwd) + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".")
            parts.push_back(part);
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// The casts come before the shifts, as a byte promoted to int could overflow when shifted by 24.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

const std::string* Find(const std::vector<PngKey>& keys, const char* key) {
    for (const PngKey& k : keys)
        if (k.Key == key) return &k.Value;
    return nullptr;
}

// mkdir -p with 0700 for every folder it makes.
bool MakeFolders(const std::string& folder) {
    // Starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b". A folder that already
    // exists, perhaps just made by another program, is no failure.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also reported for a plain file of that name, so the end result is checked to be a
    // folder.
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Numbers are stored as plain decimal text, which Matches compares as strings; both sides must
// keep the same form.
std::vector<png::TextKey> KeysOf(const ThumbnailStamp& file) {
    return {{"Thumb::URI", file.Uri},
            {"Thumb::MTime", std::to_string(file.MTime)},
            {"Thumb::Size", std::to_string(file.Size)},
            {"Software", "QEL " QEL_VERSION}};
}

// The temporary file lies in the target folder because rename replaces a file atomically only
// within one file system. A reader therefore finds the former file or the complete new one, not a
// half-written one.
bool WriteAtomically(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes, std::string& error) {
    if (!MakeFolders(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    std::string temp = folder + "/" + name + ".XXXXXX";
    // mkstemp fills in the X's in place, so temp then holds the real name that rename and unlink
    // need.
    const int fd = ::mkstemp(temp.data()); // 0600
    if (fd < 0) {
        error = "cannot write in " + folder;
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
    // repeated; another error leaves done short, which the check below notices.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool written = done == bytes.size() && ::fchmod(fd, 0600) == 0;
    // close comes first so that the descriptor is released even after a failed write, and because
    // it can report a write error itself. The rename is reached only if both went well.
    if (::close(fd) != 0 || !written ||
        ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
        ::unlink(temp.c_str());
        error = "cannot write " + folder + "/" + name;
        return false;
    }
    return true;
}

} // namespace

std::string FileUri(const std::string& fileName) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The unsigned type keeps c >> 4 within 0 to 15 for high bytes; a space (0x20) becomes "%20".
    for (unsigned char c : AbsolutePath(fileName)) {
        if (PathByte(c))
            uri += char(c);
        else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

std::string ThumbnailName(const std::string& uri) {
    char digest[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(uri.data()), uri.size(), digest);
    return std::string(digest) + ".png";
}

// A cell of 128 gets "normal", 129 gets "large". The pointer leads into the constant table, so the
// caller has nothing to free.
const CacheFolder* CacheFolderFor(int32_t cell) {
    for (const CacheFolder& f : Folders)
        if (cell <= f.Size) return &f;
    return nullptr;
}

std::string DefaultCacheRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/thumbnails/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/thumbnails/";
    return "";
}

// stat follows symbolic links: time and size are those of the target, while the URI keeps the
// link's own path. out is left unchanged on failure.
bool StampOf(const std::string& fileName, ThumbnailStamp& out, std::string& reason) {
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a file";
        return false;
    }
    out.Uri = FileUri(fileName);
    out.MTime = int64_t(st.st_mtim.tv_sec);
    out.Size = int64_t(st.st_size);
    return true;
}

// Walks the chunks (length, type, data, CRC) up to the first IDAT or IEND, so text after the
// pixels is not seen. On false, keys may already hold entries read before the damage.
bool ReadPngKeys(const std::string& path, std::vector<PngKey>& keys) {
    keys.clear();
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    try {
        os::BinaryFile file(path);
        uint8_t head[8];
        if (file.ReadSome(head, 8) != 8 || std::memcmp(head, Signature, 8) != 0) return false;
        int64_t read = 8;
        for (;;) {
            uint8_t chunk[8];
            if (file.ReadSome(chunk, 8) != 8) return false;
            const uint32_t length = Be32(chunk);
            const bool text = std::memcmp(chunk + 4, "tEXt", 4) == 0;
            if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0)
                return true;
            // The 12 bytes are the length, type and CRC fields. The sum is 64-bit and checked
            // before body is allocated, so a huge length costs no memory.
            read += 12 + int64_t(length);
            if (length > 0x7FFFFFFFu || read > MaxKeyBytes) return false;
            std::string body(length + 4, '\0'); // with the CRC, which the decode checks
            if (file.ReadSome(body.data(), body.size()) != body.size()) return false;
            if (!text) continue;
            // Cuts off the CRC, which would otherwise end up in the value. What remains is the
            // key, a zero byte and the value; an empty key counts as damage.
            body.resize(length);
            const size_t zero = body.find('\0');
            if (zero == std::string::npos || zero == 0) return false;
            keys.push_back({body.substr(0, zero), body.substr(zero + 1)});
        }
    } catch (const std::exception&) {
        return false;
    }
}

// The paths are made by plain appending, so the slash must be there. An empty root stays empty,
// since Enabled tests for that.
ThumbnailCache::ThumbnailCache(std::string root) : Root(std::move(root)) {
    if (!Root.empty() && Root.back() != '/') Root += '/';
}

std::string ThumbnailCache::PathFor(const CacheFolder& folder, const ThumbnailStamp& file) const {
    return Root + folder.Name + "/" + ThumbnailName(file.Uri);
}

// The version is part of the folder, so a failure recorded under one version is not found by
// another. WriteFail must build the same path.
std::string ThumbnailCache::FailPathFor(const ThumbnailStamp& file) const {
    return Root + "fail/qel-" QEL_VERSION "/" + ThumbnailName(file.Uri);
}

bool ThumbnailCache::Matches(const std::string& path, const ThumbnailStamp& file,
                             std::string* reason) {
    std::vector<PngKey> keys;
    if (!ReadPngKeys(path, keys)) return false;
    const std::string* uri = Find(keys, "Thumb::URI");
    const std::string* mtime = Find(keys, "Thumb::MTime");
    const std::string* size = Find(keys, "Thumb::Size");
    if (!uri || !mtime || *uri != file.Uri || *mtime != std::to_string(file.MTime)) return false;
    if (size && *size != std::to_string(file.Size)) return false;
    // reason is set only on a match. An ordinary thumbnail has no QEL::Reason and would yield the
    // default text, so the result means something only for a path from FailPathFor.
    if (reason) {
        const std::string* why = Find(keys, "QEL::Reason");
        *reason = why ? *why : "cannot be decoded";
    }
    return true;
}

bool ThumbnailCache::Write(const CacheFolder& folder, const ThumbnailStamp& file,
                           const pm::DeviceBitmap& bitmap, std::string& error) const {
    if (!Enabled()) return true;
    const int32_t w = bitmap.Width, h = bitmap.Height;
    // The row function below indexes Pixels unchecked and relies on this exact count.
    if (w <= 0 || h <= 0 || bitmap.Pixels.size() != size_t(w) * size_t(h)) {
        error = "empty thumbnail";
        return false;
    }
    // The bitmap's rows are taken in reverse: at height 100, row 0 comes from bitmap row 99. Each
    // 0x00RRGGBB pixel is split into red, green and blue bytes.
    const auto row = [&bitmap, w, h](int32_t y, uint8_t* rgb) {
        const uint32_t* src = bitmap.Pixels.data() + size_t(h - 1 - y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            rgb[3 * x] = uint8_t(src[x] >> 16);
            rgb[3 * x + 1] = uint8_t(src[x] >> 8);
            rgb[3 * x + 2] = uint8_t(src[x]);
        }
    };
    std::vector<uint8_t> bytes;
    const std::vector<png::TextKey> keys = KeysOf(file);
    if (!png::EncodeRgb(w, h, row, keys, bytes, error)) return false;
    return WriteAtomically(Root + folder.Name, ThumbnailName(file.Uri), bytes, error);
}

// A PNG needs at least one pixel, so a single black one carries the keys. The reason is cut to 200
// bytes, which helps keep the record within the MaxKeyBytes that ReadPngKeys accepts.
bool ThumbnailCache::WriteFail(const ThumbnailStamp& file, const std::string& reason,
                               std::string& error) const {
    if (!Enabled()) return true;
    std::vector<png::TextKey> keys = KeysOf(file);
    keys.push_back({"QEL::Reason", reason.substr(0, 200)});
    std::vector<uint8_t> bytes;
    const auto row = [](int32_t, uint8_t* rgb) { rgb[0] = rgb[1] = rgb[2] = 0; };
    if (!png::EncodeRgb(1, 1, row, keys, bytes, error)) return false;
    return WriteAtomically(Root + "fail/qel-" QEL_VERSION, ThumbnailName(file.Uri), bytes, error);
}

} // namespace qel
