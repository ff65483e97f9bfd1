#pragma once
// Thumbnails of a list of pictures, made by a pool of batch-priority loader
// threads in the order the caller's interest gives, through the desktop's
// thumbnail cache, and held within a memory budget.
//
//   ThumbnailMaker maker(pictures, options,
//                        [frame](int32_t i) { WinPostMsg(frame, ThumbReady, MPFROMLONG(i), 0); });
//   maker.Prioritise(firstVisible, lastVisible); // on every scroll; nothing starts before
//   // window thread, on ThumbReady or when painting a cell:
//   if (std::shared_ptr<const Thumbnail> t = maker.Get(i)) ... draw t->Bitmap or say t->Reason
//
// The visible range is made first, then outwards from it (the cells after it
// before those in front, one step at a time), then the rest of the list while
// idle. When the budget is full, the thumbnails farthest from the range are
// dropped first; a dropped one is made again (from the cache) once the range
// comes near it. Get never waits for a loader.
#include "core/ColourProfile.h"
#include "core/LoadRequest.h"
#include "platform/pm/DeviceBitmap.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel {

struct ThumbnailSource {
    std::string FileName;
    PictureKinds Kind = PictureKinds::Jpeg;
};

// How each thumbnail came to be.
enum class ThumbnailOrigin : uint8_t { Decoded, ExifPreview, Cache, FailRecord };

struct Thumbnail {
    pm::DeviceBitmap Bitmap; // upright, within the cell; empty when Failed
    std::string Reason;      // one line, when the picture could not be made
    ThumbnailOrigin Origin = ThumbnailOrigin::Decoded;

    bool Failed() const { return Bitmap.Pixels.empty(); }
    int64_t Bytes() const; // what it holds in memory
};

inline constexpr int32_t MinCellSize = 96;
inline constexpr int32_t MaxCellSize = 512;

struct ThumbnailOptions {
    int32_t CellSize = 128; // clamped to MinCellSize … MaxCellSize
    int Threads = 0;        // 0: the cores less one, at least one
    int64_t MemoryBytes = int64_t(256) << 20;
    // "" reads and writes no cache; DefaultCacheRoot() is the desktop's.
    std::string CacheRoot;
    int64_t MaxPixels = DefaultMaxPixels;
    // One decode's picture buffer and working memory (formats without a
    // reduced decode); a larger picture fails with its reason.
    int64_t DecodeBytes = int64_t(512) << 20;
    // The display the thumbnails are drawn on: they are made and cached in
    // sRGB (what other programs read from the cache), then converted to its
    // colours. None: colours are not managed, the pixels stay as decoded.
    DisplayTarget Display = nullptr;
};

// Makes one thumbnail on the calling thread: the cache, the EXIF preview or a
// reduced decode, and the cache written. viewer gives the readers (one load at
// a time on it).
class GraphDataClass;
Thumbnail MakeThumbnail(GraphDataClass& viewer, const ThumbnailSource& source,
                        const ThumbnailOptions& options, const std::atomic<bool>* cancel = nullptr);

class ThumbnailMaker {
  public:
    // ready(index) runs on a loader thread once thumbnail index can be got; it
    // must not wait on the window thread (post a message).
    ThumbnailMaker(std::vector<ThumbnailSource> pictures, ThumbnailOptions options,
                   std::function<void(int32_t index)> ready);
    ~ThumbnailMaker(); // cancels the loads under way and ends the threads
    ThumbnailMaker(const ThumbnailMaker&) = delete;
    ThumbnailMaker& operator=(const ThumbnailMaker&) = delete;

    // The cells the caller shows now, first ≤ last (clamped to the list).
    void Prioritise(int32_t first, int32_t last);
    // The thumbnail when it is made and held; nullptr otherwise.
    std::shared_ptr<const Thumbnail> Get(int32_t index) const;
    // Stops making: the loads under way are cancelled and the threads end.
    void Cancel();
    // Blocks until nothing is left to make or being made (benchmarks, tests).
    void WaitIdle();

    int32_t Count() const;
    int64_t HeldBytes() const;
    int ThreadCount() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> State;
};

} // namespace qel
