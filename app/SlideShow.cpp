// The slide show's timer and its steps; the loads themselves are DecodeAhead's.
#include "app/SlideShow.h"

#include "app/GraphScreen.h"

namespace qel {

PaneOutcome ShownOutcome;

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

// The step's picture is shown: fitted, painted, and the next cycle begins.
void StepShown() {
    GraphScreenClass& v = *TheViewer;
    if (v.FitMode) v.FitToPane();
    v.Invalidate();
    if (!v.IsListEmpty() && v.SlideShowOn)
        ArmTimer();
    else
        ShowRunning(false);
}

} // namespace

HWND MainClient() {
    return WinWindowFromID(MainFrame, FID_CLIENT);
}

void ResumeSlideShow(bool cancelled) {
    if (cancelled && TheViewer->SlideShowOn && !TheViewer->IsListEmpty()) ArmTimer();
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
    SetStepDirection(true);
    v.SelectNext();
    // Not started: the show stays halted until the next start command.
    const SlideShowShown shown = ShowCurrentInBackground();
    if (shown == SlideShowShown::AtOnce) StepShown();
    if (shown == SlideShowShown::NotStarted) ShowRunning(false);
}

void LoadHasFinished() {
    switch (FinishBackgroundLoad()) {
    case LoadJob::SlideShow:
        StepShown();
        break;
    case LoadJob::WholeOfFirstLook:
        TheViewer->Invalidate();
        break;
    case LoadJob::Ahead:
    case LoadJob::None:
        break;
    }
}

void HaltSlideShow() {
    ShowRunning(false);
    WinStopTimer(AnchorBlock, MainClient(), ids::SlideShowTimer);
    CancelBackgroundLoad();
}

} // namespace qel
