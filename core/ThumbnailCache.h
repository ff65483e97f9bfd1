#pragma once
// The desktop's shared thumbnail cache: one PNG per file and size, named by
// the MD5 of the file's URI, which carries the file's URI, modification time
// and size, so that file managers and the viewer reuse each other's work and
// a changed file is made again. A picture that cannot be decoded is recorded
// once in the program's own fail folder.
#include "platform/pm/DeviceBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// "file://" and the absolute path (made absolute against the working folder,
// "." and ".." taken out), every byte outside the path characters of a URI
// as %XX.
std::string FileUri(const std::string& fileName);
// The lower-case hex MD5 of uri, then ".png".
std::string ThumbnailName(const std::string& uri);

struct CacheFolder {
    const char* Name;
    int32_t Size; // the longest side of its thumbnails
};
// The smallest size folder whose thumbnails cover a cell of this size: normal
// 128, large 256, x-large 512, xx-large 1024; nullptr above.
const CacheFolder* CacheFolderFor(int32_t cell);

// $XDG_CACHE_HOME/thumbnails/ when that is absolute, else ~/.cache/thumbnails/;
// "" when neither can be told.
std::string DefaultCacheRoot();

// What a cached thumbnail is checked against.
struct ThumbnailStamp {
    std::string Uri;
    int64_t MTime = 0; // seconds
    int64_t Size = 0;
};
// False with a reason when the file cannot be looked at.
bool StampOf(const std::string& fileName, ThumbnailStamp& out, std::string& reason);

struct PngKey {
    std::string Key, Value;
};
// The tEXt keys in front of a PNG's pixels (a bounded read of its head);
// false when the file is no PNG or its chunks are damaged.
bool ReadPngKeys(const std::string& path, std::vector<PngKey>& keys);

class ThumbnailCache {
  public:
    // root "" reads and writes nothing.
    explicit ThumbnailCache(std::string root);

    bool Enabled() const { return !Root.empty(); }
    const std::string& RootFolder() const { return Root; }
    std::string PathFor(const CacheFolder& folder, const ThumbnailStamp& file) const;
    std::string FailPathFor(const ThumbnailStamp& file) const;

    // Whether path holds a thumbnail or fail record of exactly this file:
    // Thumb::URI, Thumb::MTime and, where present, Thumb::Size agree. reason
    // gets a fail record's reason.
    static bool Matches(const std::string& path, const ThumbnailStamp& file,
                        std::string* reason = nullptr);

    // Written atomically: a temporary file beside it (0600), then renamed;
    // missing folders are made 0700.
    bool Write(const CacheFolder& folder, const ThumbnailStamp& file,
               const pm::DeviceBitmap& bitmap, std::string& error) const;
    bool WriteFail(const ThumbnailStamp& file, const std::string& reason, std::string& error) const;

  private:
    std::string Root; // ends in "/"
};

} // namespace qel
