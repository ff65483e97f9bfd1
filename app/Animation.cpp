// The animation player: one frame composed at a time on a loader thread, into
// a patch of the area it changed, which the window thread copies into the
// shown picture when the frame is due.
#include "app/Animation.h"

#include "app/GraphScreen.h"
#include "app/ShownPicture.h"
#include "core/AvifReader.h"
#include "core/ColourProfile.h"
#include "core/GifReader.h"
#include "core/JxlReader.h"
#include "core/PictureRows.h"
#include "core/WebpReader.h"
#include "platform/os/File.h"
#include "platform/os/Thread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace qel {

int32_t ShownDelay(int32_t ms) {
    return ms < 20 ? 100 : ms;
}

namespace {

// The patch: area of an RGBA canvas, with the picture's gamma and
// transparency on the background, in the picture buffer's own row form.
void MakePatch(const uint8_t* canvas, int32_t canvasWidth, const FrameArea& a, PictureBuffer& patch,
               const LoadRequest& request) {
    PictureRows rows(patch, request);
    rows.Prepare(a.Width, a.Height, false);
    const int64_t stride = int64_t(canvasWidth) * 4;
    for (int32_t y = 0; y < a.Height; ++y)
        rows.PutRow(canvas + (a.Top + y) * stride + int64_t(a.Left) * 4, {RowLayout::Rgba});
    rows.Finish();
}

// An animated file's frames, opened and stepped on the job thread; each step
// leaves the area it changed in a patch.
class Frames {
  public:
    explicit Frames(LoadRequest request) : Request(std::move(request)) {}
    virtual ~Frames() = default;
    // Opens the file and makes its first frame, the one the load showed (into
    // patch when wanted: a play after the first).
    virtual LoadResult Open(PictureBuffer& patch, bool wanted) = 0;
    // The next frame; Failed at the end (End) or for a damaged frame.
    virtual LoadResult Next(PictureBuffer& patch) = 0;
    virtual bool End() const = 0;
    virtual int32_t DelayMs() const = 0; // the last frame's
    virtual int32_t Plays() const = 0;   // in all, 0: forever
    // The colours the patch's samples are in: the reader's, with the patch.
    virtual const PictureColour& ColourOf(const PictureBuffer& patch) const { return patch.Colour; }
    // The shown picture's size, and the part of it the patch holds.
    int32_t Width = 0, Height = 0;
    FrameArea Area;

  protected:
    LoadRequest Request; // the frames keep a pointer to it
};

// GIF and WebP: the reader composes each frame on its canvas.
template <class Canvas> class CanvasFrames : public Frames {
  public:
    using Frames::Frames;
    LoadResult Next(PictureBuffer& patch) override {
        const LoadResult r = Step();
        if (r.IsDone()) {
            Area = F.Changed();
            if (!Area.Empty()) Patch(patch);
        }
        return r;
    }
    bool End() const override { return F.End(); }

  protected:
    // The first frame once the reader is open.
    LoadResult First(const LoadResult& opened, PictureBuffer& patch, bool wanted) {
        if (opened.IsFailed()) return opened;
        const LoadResult r = Step();
        Width = F.Width();
        Height = F.Height();
        Area = {0, 0, Width, Height};
        if (r.IsDone() && wanted) Patch(patch);
        return r;
    }
    void Patch(PictureBuffer& patch) { MakePatch(F.Canvas(), F.Width(), Area, patch, Request); }
    // The canvas is in the file's colours, whatever the patch held before.
    const PictureColour& ColourOf(const PictureBuffer&) const override { return Untagged; }
    const PictureColour Untagged{};
    virtual LoadResult Step() { return F.Next(); }
    Canvas F;
};

class GifSource final : public CanvasFrames<GifFrames> {
  public:
    using CanvasFrames::CanvasFrames;
    LoadResult Open(PictureBuffer& patch, bool wanted) override {
        return First(F.Open(Request), patch, wanted);
    }
    int32_t DelayMs() const override { return F.DelayMs(); }
    // The NETSCAPE count repeats the first play; without one the file plays once.
    int32_t Plays() const override {
        const int32_t loops = F.LoopCount();
        return loops < 0 ? 1 : loops == 0 ? 0 : loops + 1;
    }
};

class WebpSource final : public CanvasFrames<WebpFrames> {
  public:
    using CanvasFrames::CanvasFrames;
    LoadResult Open(PictureBuffer& patch, bool wanted) override {
        std::vector<uint8_t> data;
        try {
            os::BinaryFile file(Request.FileName);
            const int64_t size = file.Size();
            if (size > LoadLimit(Request.MaxPixels).Bytes()) throw PictureTooLarge();
            data.resize(size_t(size));
            file.ReadExact(data.data(), data.size());
        } catch (const std::exception& e) {
            return LoadResult::Failed(e.what());
        }
        const LoadResult opened = F.Open(std::move(data), Request);
        if (!opened.IsFailed() && F.FrameCount() < 2) return LoadResult::Failed("a still picture");
        return First(opened, patch, wanted);
    }
    int32_t DelayMs() const override { return Delay; }
    int32_t Plays() const override { return F.LoopCount(); }
    const PictureColour& ColourOf(const PictureBuffer&) const override { return F.Colour(); }
    // The reader ends at a damaged frame too: the end is all frames composed.
    bool End() const override { return Composed >= F.FrameCount(); }

  private:
    LoadResult Step() override {
        const int32_t before = F.TimestampMs();
        const LoadResult r = F.Next();
        Delay = F.TimestampMs() - before;
        if (r.IsDone()) ++Composed;
        return r;
    }
    int32_t Delay = 0;
    int32_t Composed = 0;
};

// AVIF and JPEG XL: every frame is a whole picture, upright.
template <class Whole> class WholeFrames : public Frames {
  public:
    explicit WholeFrames(LoadRequest request) : Frames(std::move(request)), F(Request) {}
    LoadResult Open(PictureBuffer& patch, bool) override {
        const LoadResult opened = F.Open();
        if (opened.IsFailed()) return opened;
        if (!Animated()) return LoadResult::Failed("a still picture");
        const LoadResult r = Next(patch);
        Width = patch.PictureWidth();
        Height = std::abs(patch.PictureHeight());
        return r;
    }
    LoadResult Next(PictureBuffer& patch) override {
        if (End()) return LoadResult::Failed("no more frames");
        const LoadResult r = F.Next(patch);
        ++Decoded;
        Area = {0, 0, patch.PictureWidth(), std::abs(patch.PictureHeight())};
        return r;
    }
    int32_t DelayMs() const override { return int32_t(std::lround(F.FrameSeconds() * 1000)); }

  protected:
    virtual bool Animated() const = 0;
    Whole F;
    int32_t Decoded = 0;
};

class AvifSource final : public WholeFrames<AvifFrames> {
  public:
    using WholeFrames::WholeFrames;
    bool End() const override { return Decoded >= F.FrameCount(); }
    bool Animated() const override { return F.FrameCount() > 1; }
    // The library here reports no repetition count: an image sequence loops.
    int32_t Plays() const override { return 0; }
};

class JxlSource final : public WholeFrames<JxlFrames> {
  public:
    using WholeFrames::WholeFrames;
    bool End() const override { return Decoded > 0 && F.End(); }
    bool Animated() const override { return F.Animated(); }
    int32_t Plays() const override { return F.LoopCount(); }
};

bool MayAnimate(PictureKinds kind) {
    return kind == PictureKinds::Gif || kind == PictureKinds::Webp || kind == PictureKinds::Avif ||
           kind == PictureKinds::Jxl;
}

std::unique_ptr<Frames> FramesFor(const LoadRequest& request) {
    switch (request.Kind) {
    case PictureKinds::Gif:
        return std::make_unique<GifSource>(request);
    case PictureKinds::Webp:
        return std::make_unique<WebpSource>(request);
    case PictureKinds::Avif:
        return std::make_unique<AvifSource>(request);
    case PictureKinds::Jxl:
        return std::make_unique<JxlSource>(request);
    default:
        return nullptr;
    }
}

// What a job leaves for the window thread.
enum class JobEnd { Frame, Last, Broken };

struct Player {
    bool On = false;
    bool Paused = false;
    LoadRequest Request;
    std::unique_ptr<Frames> Source;
    os::Thread Job;
    uint64_t JobNumber = 0;
    bool JobRunning = false;
    // The job's result, read once it has posted.
    JobEnd Ended = JobEnd::Frame;
    std::string Reason;
    // The changed area of the next frame, as the picture holds it.
    std::unique_ptr<PictureBuffer> Patch;
    FrameArea Area;
    int32_t NextDelay = 0; // the next frame's own delay
    bool Ready = false;    // the next frame waits in Patch
    bool Due = false;      // the shown frame's time is over
    int32_t ShownFrameDelay = 0;
    ULONG TimerStart = 0;
    int32_t TimerLeft = 0;
    int32_t Frame = 0;
    int32_t Plays = 0;
    bool Restarted = false; // the next frame is the first of another play
    // The shown frame's delay is known (the first frame's comes with the first job).
    bool Timed = false;
};

Player& P() {
    static Player player;
    return player;
}

// On the job thread: the frame after the one shown, the first again when a
// play ends and another is due.
void ComposeNext(Player& p) {
    p.Ended = JobEnd::Frame;
    p.Restarted = false;
    if (!p.Patch) p.Patch = std::make_unique<PictureBuffer>();
    if (!p.Source) {
        p.Source = FramesFor(p.Request);
        const LoadResult first =
            p.Source ? p.Source->Open(*p.Patch, false) : LoadResult::Failed("not animated");
        if (first.Status != LoadStatus::Done) {
            p.Ended = JobEnd::Last; // a still picture, or one the load told of
            return;
        }
        p.ShownFrameDelay = p.Source->DelayMs();
    }
    LoadResult r = p.Source->Next(*p.Patch);
    if (r.IsFailed() && p.Source->End()) {
        const int32_t plays = p.Source->Plays();
        // A file of one frame is no animation; otherwise the first frame again.
        if ((p.Frame == 0 && p.Plays == 1) || (plays != 0 && p.Plays >= plays)) {
            p.Ended = JobEnd::Last;
            return;
        }
        p.Source = FramesFor(p.Request);
        r = p.Source->Open(*p.Patch, true);
        p.Restarted = true;
    }
    if (r.Status != LoadStatus::Done) {
        if (r.Reason == "cancelled") return;
        p.Ended = JobEnd::Broken;
        p.Reason = r.Reason;
        return;
    }
    p.Area = p.Source->Area;
    p.NextDelay = p.Source->DelayMs();
    // Frames pass no load: they take the display's colours here, as the load
    // gave them to the first.
    if (p.Request.Display && !p.Area.Empty())
        ManageColours(*p.Patch, p.Source->ColourOf(*p.Patch), *p.Request.Display);
}

void StartJob() {
    Player& p = P();
    p.Job.Join();
    const uint64_t number = ++p.JobNumber;
    const HWND pane = TheViewer->PaneWindow;
    PmBackgroundBegin(); // the headless clock waits for the frame
    p.JobRunning = p.Job.Start(
                       [&p, number, pane] {
                           try {
                               ComposeNext(p);
                           } catch (const std::exception& e) {
                               p.Ended = JobEnd::Broken;
                               p.Reason = e.what();
                           }
                           if (!os::CancelRequested())
                               WinPostMsg(pane, ids::AnimationFrame,
                                          MPFROMLONG(LONG(number & 0x7FFFFFFF)), nullptr);
                           PmBackgroundEnd();
                       },
                       os::LoaderThreadStack) != 0;
    if (!p.JobRunning) {
        PmBackgroundEnd();
        p.On = false;
    }
}

void ArmTimer(int32_t ms) {
    Player& p = P();
    p.TimerStart = WinGetCurrentTime(AnchorBlock);
    p.TimerLeft = std::max(ms, 1);
    WinStartTimer(AnchorBlock, TheViewer->PaneWindow, ids::AnimationTimer, ULONG(p.TimerLeft));
}

// The pane's rectangle where area of the picture shows; the whole pane when a
// reduced copy is drawn (its pixels mix neighbours across the area's edges).
RECTL PaneRectOf(const FrameArea& a) {
    GraphScreenClass& v = *TheViewer;
    const PictureBuffer& picture = Shown().Picture();
    RECTL full;
    WinQueryWindowRect(v.PaneWindow, &full);
    if (ReducedCopy::Wanted(picture)) return full;
    const RECTL r = v.PictureRectInPane();
    const double sx = double(r.xRight - r.xLeft) / picture.PictureWidth();
    const double sy = double(r.yTop - r.yBottom) / std::abs(picture.PictureHeight());
    // One pixel more each side for the stretch's rounding.
    RECTL out{LONG(r.xLeft + std::floor(a.Left * sx)) - 1,
              LONG(r.yTop - std::ceil((a.Top + a.Height) * sy)) - 1,
              LONG(r.xLeft + std::ceil((a.Left + a.Width) * sx)) + 1,
              LONG(r.yTop - std::floor(a.Top * sy)) + 1};
    out.xLeft = std::max(out.xLeft, full.xLeft);
    out.yBottom = std::max(out.yBottom, full.yBottom);
    out.xRight = std::min(out.xRight, full.xRight);
    out.yTop = std::min(out.yTop, full.yTop);
    return out;
}

// The patch into the shown picture's rows; false when the picture is no
// longer the canvas the patch was made for.
bool CopyPatch(const Player& p) {
    PictureBuffer& picture = Shown().Buffer();
    const int32_t w = picture.PictureWidth(), h = std::abs(picture.PictureHeight());
    const PictureBuffer& patch = *p.Patch;
    const int32_t pw = patch.PictureWidth(), ph = std::abs(patch.PictureHeight());
    const FrameArea& a = p.Area;
    if (w != p.Source->Width || h != p.Source->Height || picture.FullWidth != 0 || pw != a.Width ||
        ph != a.Height || a.Left < 0 || a.Top < 0 || a.Left + a.Width > w || a.Top + a.Height > h)
        return false;
    const int64_t stride = (int64_t(w) * 3 + 3) / 4 * 4,
                  patchStride = (int64_t(pw) * 3 + 3) / 4 * 4;
    // Row y from the top, in a bottom-up or a top-down bitmap.
    auto row = [](int64_t rowBytes, int32_t height, bool topDown, int32_t y) {
        return (topDown ? y : height - 1 - y) * rowBytes;
    };
    const bool down = picture.PictureHeight() < 0, patchDown = patch.PictureHeight() < 0;
    const uint8_t* patchBits = patch.Bits();
    for (int32_t y = 0; y < a.Height; ++y)
        std::memcpy(picture.Bits() + row(stride, h, down, a.Top + y) + int64_t(a.Left) * 3,
                    patchBits + row(patchStride, ph, patchDown, y), size_t(a.Width) * 3);
    return true;
}

// The next frame is shown, its timer armed and the one after it asked for.
void ShowNext() {
    Player& p = P();
    p.Ready = p.Due = false;
    if (!p.Area.Empty()) {
        if (!p.Patch || !CopyPatch(p)) {
            StopAnimation();
            return;
        }
        Shown().PixelsChanged();
        const RECTL r = PaneRectOf(p.Area);
        WinInvalidateRect(TheViewer->PaneWindow, &r, FALSE);
    }
    if (p.Restarted) {
        ++p.Plays;
        p.Frame = 0;
    } else {
        ++p.Frame;
    }
    p.ShownFrameDelay = p.NextDelay;
    ArmTimer(ShownDelay(p.ShownFrameDelay));
    StartJob();
}

} // namespace

void StartAnimation() {
    StopAnimation();
    Player& p = P();
    const PictureRecord& what = Shown().Record();
    GraphScreenClass& v = *TheViewer;
    if (!v.PaneWindow || what.Name.empty() || what.Result.IsFailed() || !MayAnimate(what.Kind))
        return;
    p.Request = v.Request(what.Name, what.Kind);
    p.On = true;
    p.Paused = false;
    p.Frame = 0;
    p.Plays = 1;
    p.Ready = p.Due = p.Timed = false;
    p.TimerStart = WinGetCurrentTime(AnchorBlock); // the first frame is shown from now
    StartJob();
}

void StopAnimation() {
    Player& p = P();
    if (p.JobRunning) {
        p.Job.Kill();
        p.Job.Join();
        p.JobRunning = false;
    }
    ++p.JobNumber; // a frame already posted finds nothing to show
    // Also after a last frame: its timer must not reach the next player.
    if (TheViewer && TheViewer->PaneWindow)
        WinStopTimer(AnchorBlock, TheViewer->PaneWindow, ids::AnimationTimer);
    p.On = p.Paused = p.Ready = p.Due = p.Timed = false;
    p.Source.reset();
    p.Patch.reset();
}

bool PauseOrResumeAnimation() {
    Player& p = P();
    if (!p.On) return false;
    p.Paused = !p.Paused;
    if (p.Paused) {
        const int32_t gone = int32_t(WinGetCurrentTime(AnchorBlock) - p.TimerStart);
        p.TimerLeft = std::max(p.TimerLeft - gone, 0);
        WinStopTimer(AnchorBlock, TheViewer->PaneWindow, ids::AnimationTimer);
    } else if (p.Due && p.Ready) {
        ShowNext();
    } else if (!p.Due && p.Timed) {
        ArmTimer(p.TimerLeft);
    }
    return true;
}

void AnimationFrameReady(MPARAM job) {
    Player& p = P();
    if (!p.On || uint64_t(LONGFROMMP(job)) != (p.JobNumber & 0x7FFFFFFF)) return;
    p.Job.Join();
    p.JobRunning = false;
    switch (p.Ended) {
    case JobEnd::Last:
        StopAnimation(); // the last frame stays
        return;
    case JobEnd::Broken:
        StopAnimation();
        Shown().FrameBroken(p.Reason);
        TheViewer->Invalidate();
        return;
    case JobEnd::Frame:
        break;
    }
    p.Ready = true;
    if (p.Frame == 0 && p.Plays == 1 && !p.Due) {
        // The first frame's delay is known now; it counts from when it was shown.
        const int32_t gone = int32_t(WinGetCurrentTime(AnchorBlock) - p.TimerStart);
        p.TimerLeft = ShownDelay(p.ShownFrameDelay) - gone;
        p.Timed = true;
        if (!p.Paused) ArmTimer(p.TimerLeft);
        return;
    }
    if (p.Due && !p.Paused) ShowNext();
}

void AnimationTimerDue() {
    Player& p = P();
    WinStopTimer(AnchorBlock, TheViewer->PaneWindow, ids::AnimationTimer);
    if (!p.On || p.Paused) return;
    p.Due = true;
    if (p.Ready) ShowNext();
}

AnimationState QueryAnimation() {
    const Player& p = P();
    return {p.On, p.Paused, p.Frame, p.Plays};
}

} // namespace qel
