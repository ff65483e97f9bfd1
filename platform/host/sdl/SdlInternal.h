#pragma once
// State of the SDL host, shared by its files. Everything runs on the window
// thread except Wake, which only pushes an SDL event.
#include "platform/host/sdl/Module.h"
#include "platform/host/sdl/Sdl.h"
#include "platform/pm/Host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qel::sdl {

// The program's calls, handed in at load (Module.h). These names hide the
// window system's own declarations here, so the host calls it as the program
// would; pm:: still names the window system's types.
inline ProgramOps Program{};
#define QEL_SDL_FORWARD(name) inline constexpr auto& name = Program.name;
QEL_SDL_WINDOW_CALLS(QEL_SDL_FORWARD)
namespace pm {
using namespace ::pm;
QEL_SDL_HOST_CALLS(QEL_SDL_FORWARD)
} // namespace pm
#undef QEL_SDL_FORWARD

// How a top level behaves on the desktop.
enum class Kind {
    Main,    // in the task bar, takes the focus
    Owned,   // above its owner (also above a full-screen owner), takes the focus
    Tooltip, // above everything, never takes the focus
};

// A position or size the host asked the display for, so that its echo is not
// taken for a change made by the desktop.
struct Echo {
    int A = 0, B = 0;
    uint64_t At = 0;
};

struct HostWindow {
    HWND Top = 0;
    SDL_Window* Win = nullptr;
    uint32_t Id = 0;
    Kind What = Kind::Main;
    HWND Owner = 0;
    SDL_Rect Place{}; // where the window system has it, display coordinates
    SDL_Rect Frame{}; // where the SDL window is: Place, or the display when full screen
    bool Shown = false;
    bool Full = false;
    bool Seen = false;
    bool Tracked = false; // follows a title-bar or size-border drag
    bool AllDamaged = true;
    bool Exposed = false;
    std::vector<SDL_Rect> Damage; // surface coordinates, top row 0
    std::string Title;
    std::deque<Echo> Moves, Sizes;
    bool PointerKnown = false;
    POINTL Pointer{}; // the pointer's last place over this window, desktop coordinates
};

struct State {
    pm::HostOps Ops;
    bool Started = false;
    SDL_Rect Usable{}, Display{};
    std::vector<std::unique_ptr<HostWindow>> Windows;
    std::vector<uint32_t> Stacking; // SDL window ids, back to front, as last applied
    HWND LastActive = 0;
    bool Captured = false;
    std::thread::id WindowThread;
    uint32_t WakeEvent = 0;
    std::atomic<bool> WakeQueued{false};
    Counters Stats;
    std::array<SDL_Cursor*, 19> Cursors{};
    LONG Pointer = SPTR_ARROW;
    bool Dirty = true; // something to present
    pm::TrackingChange Tracking;
    std::array<SDL_Window*, 4> Outline{};
    bool OutlineShown = false;
    // A file drop in progress: SDL hands the files one by one.
    uint32_t DropWindow = 0;
    std::vector<std::string> DropFiles;
    // The display point of the pointer event that comes next, as the X server
    // gave it: a window that follows a drag may have moved since the server
    // counted the event's point from the window's corner.
    bool XPointKnown = false;
    int XPointX = 0, XPointY = 0;
    // Keys: a key press that gave its character drops the text event after it.
    bool TextTaken = false;
    std::array<USHORT, SDL_NUM_SCANCODES> KeyChar{};
    SDL_Scancode LastTextKey = SDL_SCANCODE_UNKNOWN; // a character key waiting for its text
    // The top level the display gave the focus last, activated after the events:
    // only the last counts (without a window manager SDL focuses every window
    // it shows, and the host gives the focus back).
    HWND FocusGained = 0;
    // A full-screen frame to grow from the desktop to the whole display.
    HWND GrowToDisplay = 0;
};

State& St();
HostWindow* ByTop(HWND top);
HostWindow* ById(uint32_t id);
// Display coordinates of a window-system rectangle and of a desktop point, and back.
SDL_Rect ToDisplay(int32_t x, int32_t y, int32_t cx, int32_t cy);
POINTL ToDesktop(int gx, int gy);

// Windows.cpp
void TopLevelChanged(HWND top, const pm::TopLevelChange& change);
void TrackingChanged(const pm::TrackingChange& change);
void Present();
void DestroyWindows();
void WindowEvent(const SDL_WindowEvent& e);
void SetPointerShape(LONG sptr);

// Input.cpp
void MouseMotion(const SDL_MouseMotionEvent& e);
void MouseButton(const SDL_MouseButtonEvent& e);
void MouseWheel(const SDL_MouseWheelEvent& e);
void Key(const SDL_KeyboardEvent& e);
void Text(const SDL_TextInputEvent& e);
void Drop(const SDL_DropEvent& e);

// X11.cpp: what SDL does not offer on X11; no-ops on other drivers.
void KeepAbove(SDL_Window* win, SDL_Window* owner);
void RaiseQuietly(SDL_Window* win); // up in the stacking order, the focus stays
void FocusQuietly(SDL_Window* win); // the keyboard focus, the stacking stays
// Without a window manager SDL gives every window it shows the focus.
bool NoWindowManager(SDL_Window* win);
// X errors of SDL's wake-ups for windows destroyed meanwhile are ignored from
// the start to the end of the host.
void TolerateStaleWakeUps();
void RestoreErrorHandler();
// The pointer's display point in an X pointer event SDL handed over before its
// own event for it; false for other events.
bool PointerOfX11Event(const SDL_SysWMmsg& msg, int& x, int& y);
// The display's colour profile (the root window's _ICC_PROFILE) to the window
// system: read at the start, then watched from the first window on (SDL's
// connection), each change handed on as it comes.
void ReadDisplayProfile();
void WatchDisplayProfile(SDL_Window* win);
void StopWatchingDisplayProfile();
bool DisplayProfileEvent(const SDL_SysWMmsg& msg); // true for a change of it

} // namespace qel::sdl
