#pragma once
// Loads as the pane shows them, and the slide show: a timer on the main client
// window and one background load at a time into a spare picture buffer, which
// the window thread swaps in when LoadFinished arrives.
#include "core/LoadResult.h"
#include "platform/pm/pm.h"

#include <string>

namespace qel {

// What the pane shows of the last load: the picture, the picture with a
// one-line message (partial), or the file name and the reason (failed).
struct PaneOutcome {
    LoadResult Result;
    std::string Name;        // the file the load read
    std::string DrawFailure; // why the window system refused the bitmap, or ""
};
extern PaneOutcome ShownOutcome;

// The main frame's client: the command handler, owner of the slide-show timer.
HWND MainClient();

// Cancels a running background load and waits for it to end; its result is
// dropped and nothing is posted. True when one was running.
bool CancelBackgroundLoad();
bool BackgroundLoadPending();
// Loads the current element into the shown buffer on the window thread.
void LoadShown();
// After a window-thread action cancelled a background load (cancelled true):
// when the show is on, the timer is armed again so the show goes on.
void ResumeSlideShow(bool cancelled);

void StartSlideShow();  // command 12006
void StopSlideShow();   // command 12007
void SlideShowStep();   // WM_TIMER
void LoadHasFinished(); // LoadFinished
// Before a drop replaces the list: the timer stops and a load in progress is
// cancelled; SlideShowOn keeps its value and nothing arms the timer again.
void HaltSlideShow();

} // namespace qel
