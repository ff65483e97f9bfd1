#pragma once
// The pane's outcome, and the slide show: a timer on the main client window
// whose step shows the next picture, decoded ahead or loaded in the background.
#include "app/DecodeAhead.h"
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

// After a window-thread action cancelled the slide show's load (cancelled
// true): when the show is on, the timer is armed again so the show goes on.
void ResumeSlideShow(bool cancelled);

void StartSlideShow();  // command 12006
void StopSlideShow();   // command 12007
void SlideShowStep();   // WM_TIMER
void LoadHasFinished(); // LoadFinished
// Before a drop replaces the list: the timer stops and a load in progress is
// cancelled; SlideShowOn keeps its value and nothing arms the timer again.
void HaltSlideShow();

} // namespace qel
