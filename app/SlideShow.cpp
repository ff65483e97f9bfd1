// The slide show's timer and its steps; the loads themselves are DecodeAhead's.
#include "app/SlideShow.h"

#include "app/DecodeAhead.h"
#include "app/GraphScreen.h"
#include "app/ShownPicture.h"

namespace qel {

namespace {

// The play button is drawn pressed while the show goes on by itself: its timer
// armed or its step's load running.
void ShowRunning(bool running) {
    ui::ButtonRegistry().SetPressed(ids::CmdPlay, running);
}

void ArmTimer() {
    ShowRunning(true);
    WinStartTimer(AnchorBlock, MainClient(), ids::SlideShowTimer,
                  ULONG(CycleTime(TheViewer->CycleIndex)));
}

} // namespace

HWND MainClient() {
    return WinWindowFromID(MainFrame, FID_CLIENT);
}

void NextSlideShowCycle() {
    if (!TheViewer->IsListEmpty() && TheViewer->SlideShowOn)
        ArmTimer();
    else
        ShowRunning(false);
}

void StartSlideShow() {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    v.SlideShowOn = true;
    ShowRunning(true);
    // While the show's load runs its LoadFinished arms the timer: never a second loader.
    if (RunningLoad() != LoadJob::SlideShow) ArmTimer();
}

void StopSlideShow() {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    v.SlideShowOn = false;
    ShowRunning(false);
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
}

void SlideShowStep() {
    GraphScreenClass& v = *TheViewer;
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
    if (v.IsListEmpty()) {
        ShowRunning(false);
        return;
    }
    v.SelectNext();
    ShowCurrentPicture({.Towards = Heading::Forward, .SlideShowStep = true});
}

void HaltSlideShow() {
    ShowRunning(false);
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
    CancelBackgroundLoad();
}

} // namespace qel
