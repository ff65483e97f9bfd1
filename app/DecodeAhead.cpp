// The loads the pane shows: on the window thread, on the loader thread for the
// slide show and the whole picture after a first look, and ahead of the steps.
#include "app/DecodeAhead.h"

#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/ShownPicture.h"
#include "core/BackgroundLoad.h"
#include "core/ShownSize.h"
#include "platform/os/Thread.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace qel {

namespace {

constexpr int SpareCount = 2; // with the shown buffer, at most three
// Picture pixels the loader reduces between two looks at its cancel flag.
constexpr int64_t ReduceStepPixels = 8'000'000;
constexpr int64_t MaxDefaultBudget = int64_t(1) << 30;

FileStamp StampOf(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return {};
    return {true, int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + int64_t(st.st_mtim.tv_nsec)};
}

enum class SlotState { Free, Loading, Ready };

struct Slot {
    std::unique_ptr<PictureBuffer> Buffer; // made when first needed
    ReducedCopy Reduced;                   // the pane's copy of the picture, made by the loader
    SlotState State = SlotState::Free;
    PictureRecord What;
    uint64_t LastUse = 0;
    bool CopiedWhole = false; // its reduced copy was made from a whole decode
};

struct Loads {
    int64_t Budget = 0;
    Slot Spares[SpareCount];
    uint64_t Generation = 1;
    uint64_t Uses = 0;
    int Direction = +1;
    BackgroundLoad Loader;
    LoadJob Running = LoadJob::None;
    int RunningSlot = -1;
    ShownAt RunningAt; // the shown size the running load was started for
    // Set by the loader once it has posted LoadFinished and told the host its
    // work ended; read after the loader has been joined.
    std::atomic<bool> Reported{false};
    // A decode ahead the budget could not hold is not tried again.
    std::string Refused;
    uint64_t RefusedGeneration = 0;
    // A first look shown before the main frame could receive LoadFinished:
    // its whole picture starts once the window is idle.
    bool WholePending = false;
    uint64_t AheadStarted = 0;
    uint64_t FirstLooks = 0;
    uint64_t DecodedHere = 0;
    std::atomic<uint64_t> DecodedWhole{0};
    // A JPEG shown small stays at its scaled decode, a neighbour is held at
    // its shown size; QEL_SCALED_DECODE=0 decodes every picture whole.
    bool Scaled = [] {
        const char* e = std::getenv("QEL_SCALED_DECODE");
        return !e || std::strcmp(e, "0") != 0;
    }();
};

Loads& L() {
    static Loads loads;
    return loads;
}

// The PNG decoder lends the palette of the last palette image it read to one
// without a palette of its own. Without decoding ahead that is the palette the
// shown picture's decode left; with it the decoder may have read others since.
// So every decode is lent the palette the shown picture's decode left, and a
// picture that borrowed one is shown again only where it would borrow the same.
void LendPalette(PictureRecord& h) {
    h.Lent = Shown().Record().Left;
    TheViewer->CarryPalette(h.Lent);
}

// After the decode of h (the loader, if any, has ended).
void NotePalette(PictureRecord& h) {
    h.Left = TheViewer->CarriedPalette();
    h.Borrowed = h.Kind == PictureKinds::Png && TheViewer->ReadPaletteImage() && h.Left == h.Lent;
}

// Whether h shows now what a decode of its file would show.
bool StillValid(const PictureRecord& h) {
    return h.Stamp == StampOf(h.Name) && (!h.Borrowed || h.Lent == Shown().Record().Left);
}

bool On() {
    return L().Budget > 0;
}

int SpareLimit() {
    return On() ? SpareCount : 1;
}

// A decode into b has ended: counted when it was of the whole picture.
void Counted(const PictureBuffer& b, const LoadResult& r, bool copiedWhole = false) {
    if ((copiedWhole || b.FullWidth == 0) && !r.IsFailed()) L().DecodedWhole.fetch_add(1);
}

// Whether a reduced decode of b for at is the one that lasts (asked for
// whenever Scaled, so the same reduction tells it).
bool LastingDecode(const PictureBuffer& b, const ShownAt& at) {
    if (b.FullWidth == 0 || !L().Scaled) return false;
    const int d = LastingReductionFor(b.FullWidth, b.FullHeight, at);
    return d > 1 && b.PictureWidth() == (b.FullWidth + d - 1) / d;
}

// A background load of a picture to be shown as it is now: at that size
// where a reduced decode lasts.
LoadRequest AtShownSize(LoadRequest request, const ShownAt& at) {
    if (L().Scaled) {
        request.FirstLook = at;
        request.Lasting = request.NoFirstLook = true;
    }
    return request;
}

// Kinds whose picture decoded ahead is held as its reduced copy: those that
// do not play (a player draws its frames into the whole picture). A JPEG's
// scaled decode goes too once its copy is made: the copy is what is shown.
bool HeldReduced(PictureKinds kind) {
    return kind == PictureKinds::Jpeg || kind == PictureKinds::Png || kind == PictureKinds::Bmp ||
           kind == PictureKinds::Tiff || kind == PictureKinds::Heif;
}

void Forget(Slot& s) {
    s.State = SlotState::Free;
    s.CopiedWhole = false;
    s.What = {};
}

// A load into the shown buffer has ended: its picture is shown.
void ShowLoaded(PictureRecord record) {
    L().WholePending = false;
    Shown().Loaded(std::move(record));
}

// The slot's picture becomes the shown one (O(1)); the slot keeps the picture
// just left when it can be shown again as it is.
void ShowSlot(Slot& s, bool lines = true) {
    Loads& l = L();
    l.WholePending = false;
    Shown().Exchange(*s.Buffer, s.Reduced, s.What, lines);
    const PictureRecord& left = s.What;
    // A failed load is loaded again: it shows the sizes its buffer held before (below).
    const bool keep = On() && !left.Name.empty() && (left.Whole || left.Lasting) &&
                      !left.Result.IsFailed() && left.Generation == l.Generation;
    s.State = keep ? SlotState::Ready : SlotState::Free;
    if (!keep) s.What = {};
    s.LastUse = ++l.Uses;
}

// A slot for a load: a free one with a buffer, a free one, then the ready one
// used longest ago; never the one loading.
Slot& ChooseSlot() {
    Loads& l = L();
    Slot* best = nullptr;
    auto rank = [](const Slot& s) { return s.State == SlotState::Free ? (s.Buffer ? 0 : 1) : 2; };
    for (int i = 0; i < SpareLimit(); ++i) {
        Slot& s = l.Spares[i];
        if (s.State == SlotState::Loading) continue;
        if (!best || rank(s) < rank(*best) || (rank(s) == rank(*best) && s.LastUse < best->LastUse))
            best = &s;
    }
    return *best; // one load at a time: at most one slot is loading
}

// The slot emptied for a load of any size. It starts from the shown picture's
// header: a load that fails before writing its own leaves the sizes (and so
// the fit and the title's scale) that a load into the shown buffer leaves.
Slot& Prepare(Slot& s) {
    if (!s.Buffer) s.Buffer = std::make_unique<PictureBuffer>();
    Forget(s);
    std::memcpy(s.Buffer->Data() + pic::PictureWidth, Shown().Picture().Data() + pic::PictureWidth,
                size_t(pic::Bits - pic::PictureWidth));
    s.Buffer->FullWidth = Shown().Picture().FullWidth;
    s.Buffer->FullHeight = Shown().Picture().FullHeight;
    s.Buffer->GrowthLimit = std::numeric_limits<int64_t>::max();
    s.Buffer->GrowthRefused = false;
    // Three buffers that keep the largest picture each has held would hold
    // three of the largest, however small the pictures around it.
    s.Buffer->GiveBackTail = On();
    return s;
}

Slot& PickSlot() {
    return Prepare(ChooseSlot());
}

Slot* FindReady(const std::string& name) {
    for (Slot& s : L().Spares)
        if (s.State == SlotState::Ready && s.What.Name == name &&
            s.What.Generation == L().Generation)
            return &s;
    return nullptr;
}

// The blocks of every buffer the window thread may look at (a loading one is
// the loader's until it ends).
int64_t BytesBeside(const Slot* except) {
    int64_t bytes = Shown().Picture().AllocSize();
    for (const Slot& s : L().Spares)
        if (&s != except && s.Buffer && s.State != SlotState::Loading)
            bytes += s.Buffer->AllocSize();
    return bytes;
}

// Over the budget: the spare buffers go, the one used longest ago first.
void Trim() {
    Loads& l = L();
    if (!On()) return;
    while (BytesBeside(nullptr) > l.Budget) {
        Slot* victim = nullptr;
        for (Slot& s : l.Spares)
            if (s.Buffer && s.State != SlotState::Loading &&
                (!victim || s.LastUse < victim->LastUse))
                victim = &s;
        if (!victim) return;
        victim->Buffer.reset();
        Forget(*victim);
    }
}

// The pane as the picture will be shown in it; before the pane exists, the
// frame as it will be placed, which the pane never exceeds.
ShownAt ShownNow() {
    const GraphScreenClass& v = *TheViewer;
    ShownAt at;
    at.Fit = v.FitMode;
    at.Percent = v.ScalePercent;
    if (v.PaneWindow) {
        RECTL r;
        WinQueryWindowRect(v.PaneWindow, &r);
        at.PaneWidth = r.xRight - r.xLeft;
        at.PaneHeight = r.yTop - r.yBottom;
    } else {
        at.PaneWidth = WindowWidth;
        at.PaneHeight = WindowHeight;
    }
    return at;
}

// The pane's reduced copy of a picture loaded to be shown as at says, made on
// the loader thread after the load; false when the load was cancelled meanwhile.
// held: the copy becomes the slot's picture, and the whole one is freed.
bool ReduceAhead(Slot& s, const ShownAt& at, bool held) {
    PictureBuffer& p = *s.Buffer;
    const int64_t w = p.FullWidth ? p.FullWidth : p.PictureWidth();
    const int64_t h = p.FullHeight ? p.FullHeight : std::llabs(int64_t(p.PictureHeight()));
    if (w <= 0 || h <= 0) return true;
    const int32_t percent = at.Fit ? FitPercent(w, h, at.PaneWidth, at.PaneHeight) : at.Percent;
    p.SetShownSize(ScaledSize(w, percent), ScaledSize(h, percent));
    while (!s.Reduced.Build(p, ReduceStepPixels))
        if (os::CancelRequested()) return false;
    const bool whole = p.FullWidth == 0;
    if (held && s.Reduced.TakeInto(p)) {
        s.CopiedWhole = whole;
        p.FullWidth = int32_t(w);
        p.FullHeight = int32_t(h);
        s.What.CopyOnly = true;
    }
    return true;
}

bool StartJob(LoadJob job, Slot& s, LoadRequest request, BackgroundLoad::Priority priority,
              bool held = false) {
    Loads& l = L();
    l.Reported.store(false, std::memory_order_relaxed);
    LendPalette(s.What);
    s.What.Messages.clear();
    request.Messages = &s.What.Messages;
    PmBackgroundBegin();
    const HWND frame = MainFrame;
    const ShownAt at = ShownNow();
    const bool started = l.Loader.StartInto(
        *TheViewer, *s.Buffer, std::move(request),
        [frame, &s, at, held] {
            if (!ReduceAhead(s, at, held)) return;
            WinPostMsg(frame, ids::LoadFinished, nullptr, nullptr);
            L().Reported.store(true, std::memory_order_release);
            PmBackgroundEnd();
        },
        priority);
    if (!started) {
        PmBackgroundEnd();
        Forget(s);
        return false;
    }
    s.State = SlotState::Loading;
    l.RunningAt = at;
    l.Running = job;
    l.RunningSlot = int(&s - l.Spares);
    TheViewer->LoaderThread = 1;
    return true;
}

// The job has ended or been cancelled: nothing runs any more.
Slot& EndJob() {
    Loads& l = L();
    Slot& s = l.Spares[l.RunningSlot];
    l.Running = LoadJob::None;
    l.RunningSlot = -1;
    TheViewer->LoaderThread = 0;
    return s;
}

// A background load of a picture to be shown has ended: its outcome, and
// the size it is held at.
void Ended(Slot& s, LoadResult result) {
    s.What.Result = std::move(result);
    NotePalette(s.What);
    Counted(*s.Buffer, s.What.Result, s.What.CopyOnly && s.CopiedWhole);
    if (s.What.CopyOnly || LastingDecode(*s.Buffer, L().RunningAt)) {
        s.What.Whole = false;
        s.What.Lasting = true;
    }
}

// A decode ahead that has ended: ready, or refused by the budget.
void KeepAhead(Slot& s, LoadResult result) {
    Loads& l = L();
    Ended(s, std::move(result));
    if (s.Buffer->GrowthRefused) {
        l.Refused = s.What.Name;
        l.RefusedGeneration = s.What.Generation;
        Forget(s);
    } else if (s.What.Generation == l.Generation) {
        s.State = SlotState::Ready;
        s.LastUse = ++l.Uses;
    } else {
        Forget(s);
    }
}

PictureRecord FreshRecord(const std::string& name, PictureKinds kind) {
    PictureRecord h;
    h.Name = name;
    h.Kind = kind;
    h.Stamp = StampOf(name);
    h.Generation = L().Generation;
    return h;
}

void StartWholeOfFirstLook() {
    GraphScreenClass& v = *TheViewer;
    Slot& s = PickSlot();
    s.What = Shown().Record();
    s.What.Messages.clear();
    s.What.Whole = true;
    s.What.Lasting = s.What.CopyOnly = false;
    if (StartJob(LoadJob::WholeOfFirstLook, s, v.CurrentRequest(), BackgroundLoad::Priority::User))
        return;
    // No thread: the whole picture on this one.
    Slot& here = PickSlot();
    here.What = Shown().Record();
    here.What.Whole = true;
    here.What.Lasting = here.What.CopyOnly = false;
    LoadRequest request = v.CurrentRequest();
    request.Messages = &here.What.Messages;
    here.What.Messages.clear();
    LendPalette(here.What);
    here.What.Result = v.LoadCurrent(*here.Buffer, request);
    ++L().DecodedHere;
    Counted(*here.Buffer, here.What.Result);
    NotePalette(here.What);
    ShowSlot(here, here.What.Messages != Shown().Record().Messages);
}

// False when to cannot hold from's picture.
bool CopyPicture(const PictureBuffer& from, PictureBuffer& to) {
    try {
        to.EnsureAllocSize(pic::Bits + from.BitsLength);
    } catch (const PictureTooLarge&) {
        return false;
    }
    // Everything after the block's own size.
    std::memcpy(to.Data() + pic::ShownWidth, from.Data() + pic::ShownWidth,
                size_t(pic::Bits - pic::ShownWidth + from.BitsLength));
    to.BitsLength = from.BitsLength;
    to.TableUse = from.TableUse;
    to.FullWidth = from.FullWidth;
    to.FullHeight = from.FullHeight;
    return true;
}

// A load of the current element on the window thread.
void LoadHere() {
    Loads& l = L();
    GraphScreenClass& v = *TheViewer;
    if (v.CurrentIndex < 0 || v.CurrentIndex >= v.PictureCount()) {
        PictureRecord none;
        none.Result = v.LoadCurrent(); // "no picture selected"
        none.Name = v.FileName;
        ShowLoaded(std::move(none));
        return;
    }
    PictureRecord h = FreshRecord(v.FileName, v.CurrentKind());
    LendPalette(h);
    LoadRequest request = v.CurrentRequest();
    const ShownAt at = ShownNow();
    request.FirstLook = at;
    request.Lasting = l.Scaled;
    request.Messages = &h.Messages;
    ++l.DecodedHere;
    bool lasting = false;
    // Keeping the picture just left needs room for about two of its size.
    if (!On() || 2 * Shown().Picture().AllocSize() > l.Budget) {
        h.Result = v.LoadCurrent(Shown().Buffer(), request);
        Counted(Shown().Picture(), h.Result);
        lasting = LastingDecode(Shown().Picture(), at);
        NotePalette(h);
        v.SetShownSize();
        ShowLoaded(std::move(h));
        // A first look moves to the small spare, so that the whole picture
        // goes into this large buffer: one large buffer, as without one.
        if (Shown().Picture().FullWidth != 0 && !Shown().Result().IsFailed() && !lasting) {
            Slot& s = PickSlot();
            if (CopyPicture(Shown().Picture(), *s.Buffer)) Shown().MoveInto(*s.Buffer);
        }
    } else {
        Slot& s = PickSlot();
        h.Result = v.LoadCurrent(*s.Buffer, request);
        Counted(*s.Buffer, h.Result);
        lasting = LastingDecode(*s.Buffer, at);
        NotePalette(h);
        s.What = std::move(h);
        ShowSlot(s);
    }
    if (Shown().Picture().FullWidth != 0 && !Shown().Result().IsFailed()) {
        Shown().SetWhole(false);
        if (lasting) { // its whole picture only when a scale asks for more
            Shown().SetLasting();
            Trim();
            return;
        }
        ++l.FirstLooks;
        if (MainFrame)
            StartWholeOfFirstLook();
        else
            l.WholePending = true;
    }
    Trim();
}

} // namespace

void GiveLargeBlocksBack() {
    // Blocks from 128 KiB up are mapped on their own and unmapped when freed.
    // glibc would raise that threshold after the first large free, and then
    // the decoders' freed work areas (tens of megabytes for a progressive JPEG)
    // stay in the loader threads' arenas.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int64_t DefaultPreloadBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return MaxDefaultBudget;
    return std::min(MaxDefaultBudget, int64_t(pages) / 4 * pageSize);
}

void SetPreloadBudget(int64_t bytes) {
    L().Budget = std::max<int64_t>(bytes, 0);
}

void SetStepDirection(bool forward) {
    L().Direction = forward ? +1 : -1;
}

LoadJob RunningLoad() {
    return L().Running;
}

LoadJob CancelBackgroundLoad() {
    Loads& l = L();
    if (l.Running == LoadJob::None) return LoadJob::None;
    const LoadJob job = l.Running;
    l.Loader.Cancel();
    // A cancelled load reports nothing: its piece of background work ends here.
    if (!l.Reported.load(std::memory_order_acquire)) PmBackgroundEnd();
    Forget(EndJob());
    return job;
}

LoadJob ShowCurrentHere() {
    Loads& l = L();
    const std::string& name = TheViewer->FileName;
    LoadJob cancelled = LoadJob::None;
    if (l.Running == LoadJob::Ahead && l.Spares[l.RunningSlot].What.Name == name &&
        l.Spares[l.RunningSlot].What.Generation == l.Generation) {
        // The picture asked for is the one being decoded ahead: its load is the user's now.
        std::optional<LoadResult> result = l.Loader.Wait();
        Slot& s = EndJob();
        if (result)
            KeepAhead(s, std::move(*result));
        else
            Forget(s);
    } else {
        cancelled = CancelBackgroundLoad();
    }
    if (Slot* s = FindReady(name)) {
        if (StillValid(s->What)) {
            ShowSlot(*s);
            Trim();
            return cancelled;
        }
        Forget(*s); // the file changed since, or the palette it borrowed: decoded again
    }
    LoadHere();
    return cancelled;
}

SlideShowShown ShowCurrentInBackground() {
    Loads& l = L();
    GraphScreenClass& v = *TheViewer;
    const std::string& name = v.FileName;
    if (l.Running == LoadJob::Ahead && l.Spares[l.RunningSlot].What.Name == name &&
        l.Spares[l.RunningSlot].What.Generation == l.Generation) {
        l.Running = LoadJob::SlideShow; // the show waits for it as for its own load
        return SlideShowShown::Loading;
    }
    CancelBackgroundLoad(); // at most one load at any time
    if (Slot* s = FindReady(name)) {
        if (StillValid(s->What)) {
            ShowSlot(*s);
            Trim();
            return SlideShowShown::AtOnce;
        }
        Forget(*s);
    }
    Slot& s = PickSlot();
    s.What = FreshRecord(name, v.CurrentKind());
    return StartJob(LoadJob::SlideShow, s, AtShownSize(v.CurrentRequest(), ShownNow()),
                    BackgroundLoad::Priority::User)
               ? SlideShowShown::Loading
               : SlideShowShown::NotStarted;
}

LoadJob FinishBackgroundLoad() {
    Loads& l = L();
    // A cancelled load's message may still arrive: it finds nothing to finish.
    if (l.Running == LoadJob::None) return LoadJob::None;
    std::optional<LoadResult> result = l.Loader.Take();
    if (!result) return LoadJob::None;
    const LoadJob job = l.Running;
    Slot& s = EndJob();
    switch (job) {
    case LoadJob::Ahead:
        KeepAhead(s, std::move(*result));
        break;
    case LoadJob::SlideShow:
        if (s.Buffer->GrowthRefused) {
            // A decode ahead that the show took over met the budget: the show's own load.
            const std::string name = s.What.Name;
            const PictureKinds kind = s.What.Kind;
            Forget(s);
            Slot& again = PickSlot();
            again.What = FreshRecord(name, kind);
            StartJob(LoadJob::SlideShow, again,
                     AtShownSize(TheViewer->CurrentRequest(), ShownNow()),
                     BackgroundLoad::Priority::User);
            return LoadJob::None;
        }
        Ended(s, std::move(*result));
        ShowSlot(s);
        Trim();
        break;
    case LoadJob::WholeOfFirstLook:
        s.What.Result = std::move(*result);
        Counted(*s.Buffer, s.What.Result);
        NotePalette(s.What);
        // Shown only over its own first look; the lines the first look told
        // are not told twice.
        if (!Shown().Whole() && Shown().Name() == s.What.Name) {
            ShowSlot(s, s.What.Messages != Shown().Record().Messages);
            // The reduced picture it replaces is not kept beside the whole one.
            if (s.State == SlotState::Ready) Forget(s);
            Trim();
        } else {
            Forget(s);
        }
        break;
    case LoadJob::None:
        break;
    }
    return job;
}

void DropDecodedAhead() {
    Loads& l = L();
    ++l.Generation;
    if (l.Running == LoadJob::Ahead) CancelBackgroundLoad();
    for (Slot& s : l.Spares)
        if (s.State == SlotState::Ready) Forget(s);
}

void DecodeAheadWhenIdle() {
    Loads& l = L();
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    // A scale or a fit beyond what the shown picture holds: its whole picture
    // before any decode ahead.
    if (l.Running == LoadJob::Ahead && Shown().WantsWhole() && Shown().Record().Lasting)
        CancelBackgroundLoad();
    if (l.Running != LoadJob::None) return;
    if (l.WholePending || (Shown().WantsWhole() && Shown().Record().Lasting)) {
        l.WholePending = false;
        StartWholeOfFirstLook();
        return;
    }
    if (!On() || !Shown().Covers()) return;
    const int32_t count = v.PictureCount();
    const int32_t next = ((v.CurrentIndex + l.Direction) % count + count) % count;
    if (next == v.CurrentIndex) return; // a list of one: its picture is shown already
    const TNameElement& element = v.Names[size_t(next)];
    const std::string name = element.FullName();
    if (FindReady(name)) return;
    if (name == l.Refused && l.RefusedGeneration == l.Generation) return;
    Slot& s = ChooseSlot();
    // What the budget leaves beside the other buffers: the decode may grow
    // this buffer that far and no further.
    const int64_t room = l.Budget - BytesBeside(&s);
    if (room < (s.Buffer ? s.Buffer->AllocSize() : int64_t(pic::InitialSize))) {
        Trim();
        return;
    }
    Prepare(s).Buffer->GrowthLimit = room;
    // The copy of the picture it held goes before the decode takes its memory.
    s.Reduced.Clear();
    s.What = FreshRecord(name, element.PictureKind);
    if (StartJob(LoadJob::Ahead, s, AtShownSize(v.Request(name, element.PictureKind), ShownNow()),
                 BackgroundLoad::Priority::Ahead, l.Scaled && HeldReduced(element.PictureKind)))
        ++l.AheadStarted;
}

void CloseLoads() {
    Loads& l = L();
    CancelBackgroundLoad();
    for (Slot& s : l.Spares) {
        s.Buffer.reset();
        Forget(s);
    }
    Shown().Clear();
    l.WholePending = false;
    l.Refused.clear();
    l.AheadStarted = l.FirstLooks = l.DecodedHere = 0;
    l.DecodedWhole = 0;
    ++l.Generation;
    l.Direction = +1;
}

void SetScaledDecode(bool on) {
    L().Scaled = on;
}

PreloadState QueryPreload() {
    const Loads& l = L();
    PreloadState p;
    p.Budget = l.Budget;
    p.Buffers = TheViewer ? 1 : 0;
    p.Bytes = TheViewer ? Shown().Picture().AllocSize() : 0;
    for (const Slot& s : l.Spares) {
        if (!s.Buffer) continue;
        ++p.Buffers;
        if (s.State != SlotState::Loading) p.Bytes += s.Buffer->AllocSize();
        if (s.State == SlotState::Ready) p.Ready.push_back(s.What.Name);
    }
    p.AheadStarted = l.AheadStarted;
    p.FirstLooks = l.FirstLooks;
    p.DecodedHere = l.DecodedHere;
    p.DecodedWhole = l.DecodedWhole.load();
    return p;
}

} // namespace qel
