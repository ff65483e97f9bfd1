#pragma once
// The shown picture plays when it is an animated GIF, WebP, AVIF or JPEG XL:
// a loader thread composes the frame after the one shown, the pane's timer
// shows it once the shown frame's delay is over, and only what it changed is
// repainted (the frame's rectangle as scaled into the pane; the whole pane where
// a reduced copy is drawn).
//
// The shown picture's owner starts the player for every picture it shows;
// showing another stops it and cancels its job.
#include "platform/pm/pm.h"

#include <cstdint>

namespace qel {

// A frame's delay as it is shown: under 20 ms counts as 100 ms, as browsers do.
int32_t ShownDelay(int32_t ms);

// The shown picture changed: plays it when its file is an animation.
void StartAnimation();
// Cancels the player's job and stops its timer; the frame shown stays.
void StopAnimation();
// Space or a click without a slide show: false when nothing plays.
bool PauseOrResumeAnimation();
// The pane's AnimationFrame (mp1: the job's number) and its timer.
void AnimationFrameReady(MPARAM job);
void AnimationTimerDue();

// For tests.
struct AnimationState {
    bool Playing = false; // a player holds the shown picture
    bool Paused = false;
    int32_t Frame = 0; // the frame shown, 0 the first
    int32_t Plays = 0; // plays begun, the first included
};
AnimationState QueryAnimation();

} // namespace qel
