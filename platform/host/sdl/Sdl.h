#pragma once
// The SDL host: every visible top-level window is a borderless window of the
// desktop at the same place, the desktop is the primary display's usable area,
// the clock is real time. It lives in a module of its own with SDL and X11
// (platform/host/sdl/Module.h); these functions are the program's side, and
// the first start loads the module.
#include "platform/host/Options.h"
#include "platform/pm/pm.h"

#include <cstdint>
#include <string>

namespace qel::sdl {

// Opens the display and installs the host for WinInitialize; false with a
// reason when the module cannot be loaded or there is no usable display. The options' desktop size
// and script are the headless host's and are not used.
bool Start(const host::Options& options, std::string& error);
void Stop();

// What presenting has cost since the last reset: for tests and benchmarks.
struct Counters {
    uint64_t Frames = 0;        // presents that uploaded anything
    uint64_t UploadedBytes = 0; // 4 per pixel of the window system's damage shown
    uint64_t UploadedRects = 0;
    // 4 per pixel of whole windows shown again because the display lost them
    // (SDL tells that a window was exposed, not where).
    uint64_t RefreshedBytes = 0;
};
Counters Stats();
void ResetStats();

// Handles the SDL events already queued and presents, without blocking.
void PumpEvents();
// The SDL window id showing a top-level window, 0 when it has none.
uint32_t WindowIdOf(HWND top);

} // namespace qel::sdl
