#pragma once
// The slide show: a timer on the main client window whose step shows the next
// picture, decoded ahead or loaded in the background.
#include "platform/pm/pm.h"

namespace qel {

// The main frame's client: the command handler, owner of the slide-show timer.
HWND MainClient();

void StartSlideShow(); // command 12006
void StopSlideShow();  // command 12007
void SlideShowStep();  // WM_TIMER
// The step's picture is shown, or another action cancelled the step's load:
// while the show is on its next cycle begins.
void NextSlideShowCycle();
// Before a drop replaces the list, or when no loader thread could start: the
// timer stops and a load in progress is cancelled; SlideShowOn keeps its
// value and nothing arms the timer again.
void HaltSlideShow();

} // namespace qel
