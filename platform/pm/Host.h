#pragma once
// The one interface between the window system and a host (a display or the
// headless desktop): a table of operations the host fills in, and the few
// calls the host makes back. Nothing here exposes the window system's internals.
#include "platform/pm/pm.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pm {

struct HostOps {
    const char* Name = "";
    int32_t DesktopWidth = 1024;
    int32_t DesktopHeight = 768;
    // Milliseconds on the host's clock.
    uint64_t (*Now)() = nullptr;
    // Called on the window thread when nothing is due: block until input arrives
    // (delivered through the calls below), a post wakes it, or the clock reaches
    // untilMs (UINT64_MAX: no timer is waiting).
    void (*Wait)(uint64_t untilMs) = nullptr;
    // Any thread: a message was posted; a blocked Wait should return.
    void (*Wake)() = nullptr;
    // Optional: a top-level window changed place, size, visibility or pixels.
    void (*TopLevelChanged)(HWND top) = nullptr;
    // Optional: the pointer shape changed (an SPTR_ value).
    void (*PointerChanged)(LONG sptr) = nullptr;
};

// Installs the host before WinInitialize; nullptr removes it.
void SetHost(const HostOps* ops);

// ---- input from the host (window thread, desktop coordinates) ----
enum class MouseAction { Move, Press, Release };
// A fresh press never pairs with the one before into a double click.
void HostMouse(MouseAction action, int button, int32_t x, int32_t y, bool fresh = false);
// A key press: the virtual key (0 for none), the character (0 for none), KC_ modifiers.
void HostKey(USHORT vkey, USHORT ch, USHORT modifiers, bool up);
// Ends the message loop as a closed desktop would.
void HostQuit();
// Makes WinGetMsg return (with WM_NULL) so that a caller's pump can look at its state.
void HostInterrupt();

// ---- what the host reads back ----
struct TopLevelView {
    HWND Window;
    int32_t X, Y, Width, Height; // desktop coordinates, origin bottom-left
    const uint32_t* Pixels;      // 0x00RRGGBB, top row first
    int32_t Stride;              // in pixels
};
// Visible top-level windows, back to front.
void ForEachTopLevel(const std::function<void(const TopLevelView&)>& fn);
uint32_t DesktopColour();
// The rectangle WinTrackRect is moving, in desktop coordinates, if any.
bool TrackingRect(RECTL& rect);
// True when a posted message, a due timer, input or a paint is waiting.
bool WorkPending();
// Background work begun with PmBackgroundBegin and not yet ended.
int BackgroundWork();
// One line per window: class, id, "text", x,y,cx,cy, visible|hidden.
std::string DescribeTree();
// The main frame's title.
std::string MainTitle();

} // namespace pm
