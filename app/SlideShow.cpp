// The slide show's timer and loader, and the one path by which loads reach the pane.
#include "app/SlideShow.h"

#include "app/GraphScreen.h"
#include "core/BackgroundLoad.h"

#include <atomic>

namespace qel {

PaneOutcome ShownOutcome;

namespace {

BackgroundLoad Loader;
// Set by the loader once it has posted LoadFinished and told the host its work
// ended; read after the loader has been joined.
std::atomic<bool> LoaderReported{false};

void ArmTimer() {
    WinStartTimer(AnchorBlock, MainClient(), ids::SlideShowTimer,
                  ULONG(CycleTime(TheViewer->CycleIndex)));
}

} // namespace

HWND MainClient() {
    return WinWindowFromID(MainFrame, FID_CLIENT);
}

bool BackgroundLoadPending() {
    return Loader.Pending();
}

bool CancelBackgroundLoad() {
    if (!Loader.Pending()) return false;
    Loader.Cancel();
    // A cancelled load reports nothing: its piece of background work ends here.
    if (!LoaderReported.load(std::memory_order_acquire)) PmBackgroundEnd();
    TheViewer->LoaderThread = 0;
    return true;
}

void LoadShown() {
    GraphScreenClass& v = *TheViewer;
    ShownOutcome = {v.LoadCurrent(), v.FileName, {}};
}

void ResumeSlideShow(bool cancelled) {
    if (cancelled && TheViewer->SlideShowOn && !TheViewer->IsListEmpty()) ArmTimer();
}

void StartSlideShow() {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    v.SlideShowOn = true;
    // While a load runs its LoadFinished arms the timer: never a second loader.
    if (!Loader.Pending()) ArmTimer();
}

void StopSlideShow() {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    v.SlideShowOn = false;
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
}

void SlideShowStep() {
    GraphScreenClass& v = *TheViewer;
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
    if (v.IsListEmpty()) return;
    CancelBackgroundLoad(); // at most one load at any time
    v.SelectNext();
    LoaderReported.store(false, std::memory_order_relaxed);
    PmBackgroundBegin();
    const HWND frame = MainFrame;
    const bool started = Loader.Start(v, v.CurrentRequest(), [frame] {
        WinPostMsg(frame, ids::LoadFinished, nullptr, nullptr);
        LoaderReported.store(true, std::memory_order_release);
        PmBackgroundEnd();
    });
    if (!started) PmBackgroundEnd(); // the show stays halted until the next start command
    v.LoaderThread = started ? 1 : 0;
}

void LoadHasFinished() {
    GraphScreenClass& v = *TheViewer;
    // A cancelled load's message may still arrive: it finds nothing to finish.
    std::optional<LoadResult> result = Loader.Finish(v);
    if (!result) return;
    v.LoaderThread = 0;
    ShownOutcome = {std::move(*result), v.FileName, {}};
    if (v.FitMode) v.FitToPane();
    v.Invalidate();
    if (!v.IsListEmpty() && v.SlideShowOn) ArmTimer();
}

void HaltSlideShow() {
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
    CancelBackgroundLoad();
}

} // namespace qel
