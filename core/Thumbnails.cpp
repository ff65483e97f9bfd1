#include "core/Thumbnails.h"

#include "core/ExifThumbnail.h"
#include "core/GraphData.h"
#include "core/PictureBitmap.h"
#include "core/ReducedCopy.h"
#include "core/ThumbnailCache.h"
#include "platform/os/Thread.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <thread>

namespace qel {

namespace {

// A thumbnail's own bookkeeping besides its pixels and reason.
constexpr int64_t ThumbnailOverhead = 128;
// An EXIF preview whose shape differs from the photograph's by more than this
// carries bars of its own and is not used.
constexpr double PreviewAspectSlack = 0.02;

int32_t ClampCell(int32_t cell) {
    return std::clamp(cell, MinCellSize, MaxCellSize);
}

// The size a whole × wholeHeight picture has fitted into box × box, never enlarged.
void FitInto(int64_t width, int64_t height, int32_t box, int32_t& w, int32_t& h) {
    const double s = std::min({1.0, double(box) / double(width), double(box) / double(height)});
    w = int32_t(std::clamp<int64_t>(std::llround(double(width) * s), 1, box));
    h = int32_t(std::clamp<int64_t>(std::llround(double(height) * s), 1, box));
}

// Area averaging of a device bitmap to w × h (each target pixel the mean of the
// whole source pixels its box covers): the reduced copy's job for bitmaps that
// are not picture buffers (a cached or EXIF thumbnail).
pm::DeviceBitmap Reduce(const pm::DeviceBitmap& src, int32_t w, int32_t h) {
    if (w >= src.Width && h >= src.Height) return src;
    pm::DeviceBitmap out;
    out.Width = w;
    out.Height = h;
    out.Pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const int64_t y0 = int64_t(y) * src.Height / h;
        const int64_t y1 = std::max(y0 + 1, int64_t(y + 1) * src.Height / h);
        for (int32_t x = 0; x < w; ++x) {
            const int64_t x0 = int64_t(x) * src.Width / w;
            const int64_t x1 = std::max(x0 + 1, int64_t(x + 1) * src.Width / w);
            uint64_t r = 0, g = 0, b = 0;
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx) {
                    const uint32_t p = src.Pixels[size_t(sy * src.Width + sx)];
                    r += p >> 16 & 0xFF, g += p >> 8 & 0xFF, b += p & 0xFF;
                }
            const uint64_t n = uint64_t((y1 - y0) * (x1 - x0));
            out.Pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t((r + n / 2) / n) << 16 |
                                                            uint32_t((g + n / 2) / n) << 8 |
                                                            uint32_t((b + n / 2) / n);
        }
    }
    return out;
}

// A decoded picture (maybe a first look standing for a larger one) fitted
// into box × box; "" or the reason.
std::string Finish(PictureBuffer& picture, int32_t box, pm::DeviceBitmap& out) {
    const int64_t width = picture.PictureWidth(), height = std::llabs(picture.PictureHeight());
    if (width <= 0 || height <= 0) return "empty picture";
    int32_t w, h;
    FitInto(picture.FullWidth ? picture.FullWidth : width,
            picture.FullHeight ? picture.FullHeight : height, box, w, h);
    w = int32_t(std::min<int64_t>(w, width));
    h = int32_t(std::min<int64_t>(h, height));
    picture.SetShownSize(w, h);
    if (ReducedCopy::Wanted(picture)) {
        ReducedCopy copy;
        copy.Build(picture, std::numeric_limits<int64_t>::max());
        if (const PictureBuffer* ready = copy.Ready(picture))
            return DecodePictureBuffer(*ready, out);
    }
    pm::DeviceBitmap whole;
    const std::string why = DecodePictureBuffer(picture, whole);
    if (!why.empty()) return why;
    out = Reduce(whole, w, h);
    return "";
}

Thumbnail Failure(std::string reason, ThumbnailOrigin origin = ThumbnailOrigin::Decoded) {
    Thumbnail t;
    t.Reason = std::move(reason);
    t.Origin = origin;
    return t;
}

bool Cancelled(const std::atomic<bool>* cancel) {
    return (cancel && cancel->load(std::memory_order_relaxed)) || os::CancelRequested();
}

// The EXIF preview fitted into box × box, when it is at least that large and
// shaped as the photograph.
bool FromPreview(const std::string& fileName, int32_t box, int64_t maxPixels,
                 pm::DeviceBitmap& out) {
    ExifPreview p;
    if (!ReadExifPreview(fileName, p)) return false;
    pm::DeviceBitmap preview;
    if (!DecodeJpegBytes(p.Jpeg, p.Orientation, maxPixels, preview).empty()) return false;
    const bool turned = p.Orientation >= 5 && p.Orientation <= 8;
    const double whole = turned ? double(p.Height) / p.Width : double(p.Width) / p.Height;
    const double own = double(preview.Width) / preview.Height;
    if (std::abs(own / whole - 1.0) > PreviewAspectSlack) return false;
    if (std::max(preview.Width, preview.Height) < box) return false;
    int32_t w, h;
    FitInto(preview.Width, preview.Height, box, w, h);
    out = Reduce(preview, w, h);
    return true;
}

// What the cache holds: the desktop's thumbnails are sRGB.
const DisplayTarget& Srgb() {
    static const DisplayTarget srgb = std::make_shared<const DisplayColours>();
    return srgb;
}

// A thumbnail in sRGB in the display's colours, when they are managed.
Thumbnail& Shown(Thumbnail& t, const ThumbnailOptions& options) {
    if (options.Display && !t.Failed())
        (void)ManagePixelColours(t.Bitmap.Pixels, PictureColour{}, *options.Display);
    return t;
}

} // namespace

int64_t Thumbnail::Bytes() const {
    return int64_t(Bitmap.Pixels.size() * sizeof(uint32_t) + Reason.size()) + ThumbnailOverhead;
}

Thumbnail MakeThumbnail(GraphDataClass& viewer, const ThumbnailSource& source,
                        const ThumbnailOptions& options, const std::atomic<bool>* cancel) {
    const int32_t cell = ClampCell(options.CellSize);
    const CacheFolder& folder = *CacheFolderFor(cell);
    const ThumbnailCache cache(options.CacheRoot);
    ThumbnailStamp stamp;
    std::string why;
    if (!StampOf(source.FileName, stamp, why)) return Failure(why);

    Thumbnail t;
    if (cache.Enabled()) {
        const std::string path = cache.PathFor(folder, stamp);
        if (ThumbnailCache::Matches(path, stamp)) {
            PictureBuffer buffer;
            buffer.GrowthLimit = options.DecodeBytes;
            LoadRequest request = viewer.Request(path, PictureKinds::Png);
            if (options.Display) request.Display = Srgb(); // another program's may be tagged
            std::string messages;
            request.Messages = &messages;
            request.Cancel = cancel;
            if (viewer.LoadCurrent(buffer, request).IsDone() &&
                Finish(buffer, cell, t.Bitmap).empty()) {
                t.Origin = ThumbnailOrigin::Cache;
                return Shown(t, options);
            }
        }
        std::string reason;
        if (ThumbnailCache::Matches(cache.FailPathFor(stamp), stamp, &reason))
            return Failure(reason, ThumbnailOrigin::FailRecord);
    }

    // Made at the size of the cache folder it is written to, then fitted to the cell.
    const int32_t box = cache.Enabled() ? folder.Size : cell;
    pm::DeviceBitmap made;
    bool keep = true;
    if (source.Kind == PictureKinds::Jpeg &&
        FromPreview(source.FileName, box, options.MaxPixels, made))
        t.Origin = ThumbnailOrigin::ExifPreview;
    else {
        PictureBuffer buffer;
        buffer.GrowthLimit = options.DecodeBytes;
        LoadRequest request = viewer.Request(source.FileName, source.Kind);
        request.MaxPixels = options.MaxPixels;
        request.Cancel = cancel;
        request.FirstLook = ShownAt{true, box, box, 100};
        if (options.Display) request.Display = Srgb();
        std::string messages;
        request.Messages = &messages;
        const LoadResult r = viewer.LoadCurrent(buffer, request);
        if (Cancelled(cancel)) return Failure("cancelled");
        if (r.IsFailed() || !(why = Finish(buffer, box, made)).empty()) {
            const std::string reason = r.IsFailed() ? r.Reason : why;
            std::string error;
            cache.WriteFail(stamp, reason, error); // a full disk only costs a retry
            return Failure(reason);
        }
        // A file still being written is made again next time; a tagged one
        // left in its own colours is not for the cache.
        keep = r.IsDone() && (options.Display || !buffer.Colour.Tagged());
    }
    std::string error;
    if (keep) cache.Write(folder, stamp, made, error);
    int32_t w, h;
    FitInto(made.Width, made.Height, cell, w, h);
    t.Bitmap = Reduce(made, w, h);
    return Shown(t, options);
}

struct ThumbnailMaker::Shared {
    enum Stage : uint8_t { Waiting, Making, Held };

    std::vector<ThumbnailSource> Pictures;
    ThumbnailOptions Options;
    std::function<void(int32_t)> Ready;

    mutable std::mutex M;
    std::condition_variable WorkCv, IdleCv;
    std::vector<Stage> Stages;
    std::vector<std::shared_ptr<const Thumbnail>> Thumbs;
    std::set<int32_t> HeldSet;
    int64_t HeldBytes = 0;
    int32_t First = 0, Last = -1;
    bool Started = false;
    int64_t Cursor = 0;     // position in the making order of the current range
    bool Saturated = false; // the budget is full of nearer thumbnails
    bool Stop = false;
    int Busy = 0;
    std::atomic<bool> CancelFlag{false};
    std::vector<std::unique_ptr<os::Thread>> Workers;

    int32_t Size() const { return int32_t(Pictures.size()); }
    int64_t Distance(int32_t i) const { return i < First ? First - i : i > Last ? i - Last : 0; }

    // The making order: the range, then one step after it, one before it, …
    // -1 for a position that falls outside the list; End() past the last.
    int64_t End() const {
        const int64_t visible = Last - First + 1;
        return visible + 2 * std::max<int64_t>(First, Size() - 1 - Last);
    }
    int32_t IndexAt(int64_t p) const {
        const int64_t visible = Last - First + 1;
        if (p < visible) return int32_t(First + p);
        const int64_t k = p - visible, step = k / 2 + 1;
        const int64_t i = k % 2 == 0 ? Last + step : First - step;
        return i >= 0 && i < Size() ? int32_t(i) : -1;
    }
    // Moves the cursor to the next picture to make; false when none is left.
    bool Pending() {
        if (!Started || Saturated || Stop) return false;
        for (; Cursor < End(); ++Cursor) {
            const int32_t i = IndexAt(Cursor);
            if (i >= 0 && Stages[size_t(i)] == Waiting) return true;
        }
        return false;
    }

    // Drops the farthest thumbnails (never a visible one) while over budget.
    void Trim(int32_t made) {
        while (HeldBytes > Options.MemoryBytes && !HeldSet.empty()) {
            const int32_t lo = *HeldSet.begin(), hi = *HeldSet.rbegin();
            const int32_t far = Distance(lo) >= Distance(hi) ? lo : hi;
            if (Distance(far) == 0) return;
            HeldBytes -= Thumbs[size_t(far)]->Bytes();
            Thumbs[size_t(far)].reset();
            Stages[size_t(far)] = Waiting;
            HeldSet.erase(far);
            if (far == made) Saturated = true;
        }
    }

    void Work() {
        // Batch threads give way to the window thread and keep their share of
        // an idle core; a refusal leaves the thread as it is.
        const sched_param none{};
        (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
        GraphDataClass viewer;
        std::unique_lock lock(M);
        for (;;) {
            WorkCv.wait(lock, [this] { return Stop || Pending(); });
            if (Stop) return;
            const int32_t i = IndexAt(Cursor++);
            Stages[size_t(i)] = Making;
            ++Busy;
            lock.unlock();
            auto made = std::make_shared<const Thumbnail>(
                MakeThumbnail(viewer, Pictures[size_t(i)], Options, &CancelFlag));
            lock.lock();
            if (Stop) {
                --Busy;
                IdleCv.notify_all();
                return;
            }
            Stages[size_t(i)] = Held;
            Thumbs[size_t(i)] = made;
            HeldSet.insert(i);
            HeldBytes += made->Bytes();
            Trim(i);
            // Busy until the caller has heard of it, so that WaitIdle means told.
            if (Stages[size_t(i)] == Held && Ready) {
                lock.unlock();
                Ready(i);
                lock.lock();
            }
            --Busy;
            IdleCv.notify_all();
        }
    }
};

ThumbnailMaker::ThumbnailMaker(std::vector<ThumbnailSource> pictures, ThumbnailOptions options,
                               std::function<void(int32_t index)> ready)
    : State(std::make_shared<Shared>()) {
    Shared& s = *State;
    s.Pictures = std::move(pictures);
    s.Options = std::move(options);
    s.Options.CellSize = ClampCell(s.Options.CellSize);
    s.Ready = std::move(ready);
    s.Stages.assign(s.Pictures.size(), Shared::Waiting);
    s.Thumbs.resize(s.Pictures.size());
    int threads = s.Options.Threads;
    if (threads <= 0) threads = std::max(1, int(std::thread::hardware_concurrency()) - 1);
    for (int n = 0; n < threads; ++n) {
        auto t = std::make_unique<os::Thread>();
        if (t->Start([&s] { s.Work(); }, os::LoaderThreadStack) == 0) break;
        s.Workers.push_back(std::move(t));
    }
    std::lock_guard lock(s.M);
    s.Stop = s.Workers.empty(); // nothing would ever be made: WaitIdle returns
}

ThumbnailMaker::~ThumbnailMaker() {
    Cancel();
}

void ThumbnailMaker::Prioritise(int32_t first, int32_t last) {
    Shared& s = *State;
    {
        std::lock_guard lock(s.M);
        if (s.Size() == 0) return;
        s.First = std::clamp(std::min(first, last), 0, s.Size() - 1);
        s.Last = std::clamp(std::max(first, last), 0, s.Size() - 1);
        s.Started = true;
        s.Cursor = 0;
        s.Saturated = false;
    }
    s.WorkCv.notify_all();
}

std::shared_ptr<const Thumbnail> ThumbnailMaker::Get(int32_t index) const {
    std::lock_guard lock(State->M);
    if (index < 0 || index >= State->Size()) return nullptr;
    return State->Thumbs[size_t(index)];
}

void ThumbnailMaker::Cancel() {
    Shared& s = *State;
    {
        std::lock_guard lock(s.M);
        s.Stop = true;
    }
    s.CancelFlag.store(true);
    s.WorkCv.notify_all();
    s.IdleCv.notify_all();
    for (auto& t : s.Workers)
        t->Kill();
    for (auto& t : s.Workers)
        t->Join();
    s.Workers.clear();
}

void ThumbnailMaker::WaitIdle() {
    Shared& s = *State;
    std::unique_lock lock(s.M);
    s.IdleCv.wait(lock, [&s] { return s.Stop || (s.Busy == 0 && !s.Pending()); });
}

int32_t ThumbnailMaker::Count() const {
    return State->Size();
}

int64_t ThumbnailMaker::HeldBytes() const {
    std::lock_guard lock(State->M);
    return State->HeldBytes;
}

int ThumbnailMaker::ThreadCount() const {
    std::lock_guard lock(State->M);
    return int(State->Workers.size());
}

} // namespace qel
