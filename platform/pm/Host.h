#pragma once
// The one interface between the window system and a host (a display or the
// headless desktop): a table of operations the host fills in, and the few
// calls the host makes back. Nothing here exposes the window system's internals.
//
// The window system owns everything a desktop shows: each top-level window's
// pixels, its place, its kind, the pointer shape and the outline a drag moves.
// A host only presents: it puts each top level where it is told, uploads what
// was damaged, composes the tracking layer over them, and feeds input back.
#include "platform/pm/pm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

// What happened to a top-level window: TopLevelChange::What is a set of these.
constexpr ULONG TopShown = 0x01;  // became visible (also when a visible window became a top level)
constexpr ULONG TopHidden = 0x02; // became invisible
constexpr ULONG TopMoved = 0x04;  // its desktop position changed
constexpr ULONG TopSized = 0x08;  // its size changed: the surface is new, all of it damaged
constexpr ULONG TopRestacked = 0x10; // its place in the z-order changed
constexpr ULONG TopDamaged = 0x20;   // pixels changed inside Damage
constexpr ULONG TopActivated = 0x40; // it became the active window
constexpr ULONG TopDeactivated = 0x80;
constexpr ULONG TopRemoved = 0x100;     // destroyed, or no longer a child of the desktop: forget it
constexpr ULONG TopTextChanged = 0x200; // its text (a frame's title) changed

struct TopLevelChange {
    ULONG What = 0; // Top... flags
    RECTL Damage{}; // window coordinates (origin bottom-left); empty unless TopDamaged
};

// A drag's outline as WinTrackRect moves it.
struct TrackingChange {
    bool Active = false; // false: tracking ended, the layer is gone
    HWND Window = 0;     // the top level its frame moves or sizes; 0 for other tracking
    RECTL Rect{};        // the tracked rectangle, desktop coordinates
    RECTL Damage{};      // desktop area whose composition changed (old and new outline)
};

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
    // Optional, window thread: a top-level window changed (the Top... flags).
    // Damage arrives as each drawing ends, so a host can upload only that.
    void (*TopLevelChanged)(HWND top, const TopLevelChange& change) = nullptr;
    // Optional: the pointer shape changed (an SPTR_ value).
    void (*PointerChanged)(LONG sptr) = nullptr;
    // Optional: tracking started, moved or ended; the pixels are TrackingLayer's.
    void (*TrackingChanged)(const TrackingChange& change) = nullptr;
    // Optional, window thread: a drop the host handed in found no window to
    // take it (the desktop, or a window disabled under a modal dialog).
    void (*DropMissed)(int32_t x, int32_t y) = nullptr;
    // Optional, window thread: the desktop's window manager iconifies (iconic)
    // or restores a frame. False where none runs: the frame then takes its own
    // minimised form on the desktop.
    bool (*Iconify)(HWND top, bool iconic) = nullptr;
};

// Installs the host before WinInitialize; nullptr removes it.
void SetHost(const HostOps* ops);

// ---- input from the host (window thread, desktop coordinates) ----
enum class MouseAction { Move, Press, Release };
// A fresh press never pairs with the one before into a double click.
void HostMouse(MouseAction action, int button, int32_t x, int32_t y, bool fresh = false);
// A key press: the virtual key (0 for none), the character (0 for none), KC_ modifiers.
void HostKey(USHORT vkey, USHORT ch, USHORT modifiers, bool up);
// The wheel turned at a desktop point: steps up (away from the user) and to the
// right, with the KC_ modifiers held meanwhile.
void HostWheel(int32_t x, int32_t y, int up, int right, USHORT modifiers = 0);
// The window manager iconified or restored a frame on its own (a task bar, a
// key of its own): the frame takes that state and, restored, paints anew.
void HostIconified(HWND top, bool iconic);
// Ends the message loop as a closed desktop would.
void HostQuit();
// The display's colour profile changed (ICC bytes; empty: none, taken for
// sRGB): kept for DisplayProfile, and when it differs from the one before, the
// main frame gets WM_SYSCOLORCHANGE, which it passes to its client.
void HostDisplayProfile(std::vector<uint8_t> icc);
// Makes WinGetMsg return (with WM_NULL) so that a caller's pump can look at its state.
void HostInterrupt();

// ---- what the host reads back ----
// The display's profile as the host last gave it; empty (sRGB) before that.
std::shared_ptr<const std::vector<uint8_t>> DisplayProfile();
struct TopLevelView {
    HWND Window = 0;
    int32_t X = 0, Y = 0, Width = 0, Height = 0; // desktop coordinates, origin bottom-left
    const uint32_t* Pixels = nullptr;            // 0x00RRGGBB, top row first
    int32_t Stride = 0;                          // in pixels
    // Its kind: the top level that owns it (0: none), whether a click or
    // WinSetFocus may make it the active window (a bubble never is), and
    // whether it belongs above its owner (a dialog, a floating toolbar, a menu).
    HWND Owner = 0;
    bool TakesActivation = true;
    bool StaysAboveOwner = false;
};
// Visible top-level windows, back to front.
void ForEachTopLevel(const std::function<void(const TopLevelView&)>& fn);
// One top level, visible or not; false when top is none.
bool QueryTopLevel(HWND top, TopLevelView& view);
uint32_t DesktopColour();

// Pixels over the whole desktop, in front of every top level.
struct LayerView {
    int32_t X = 0, Y = 0, Width = 0, Height = 0; // desktop coordinates, origin bottom-left
    const uint32_t* Pixels = nullptr;            // top row first
    int32_t Stride = 0;
};
// The outline of a drag while WinTrackRect runs: each pixel is XORed onto what
// is shown beneath it (0 leaves it as it is). False when nothing is tracked.
bool TrackingLayer(LayerView& view);

// True when a posted message, a due timer, input or a paint is waiting.
bool WorkPending();
// Background work begun with PmBackgroundBegin and not yet ended.
int BackgroundWork();
// One line per window: class, id, "text", x,y,cx,cy, visible|hidden.
std::string DescribeTree();
// The main frame (the first frame with a task-list entry) and its title.
HWND MainFrame();
std::string MainTitle();

} // namespace pm
