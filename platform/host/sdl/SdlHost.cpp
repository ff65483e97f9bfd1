// The SDL host's table of operations: real time, the event wait that posts
// from other threads interrupt, and the start on the X11 driver; the module's
// entry that hands them to the program.
#include "platform/host/sdl/Module.h"
#include "platform/host/sdl/SdlInternal.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <pthread.h>
#include <utility>

namespace qel::sdl {

State& St() {
    static State s;
    return s;
}

HostWindow* ByTop(HWND top) {
    for (auto& w : St().Windows)
        if (w->Top == top) return w.get();
    return nullptr;
}

HostWindow* ById(uint32_t id) {
    for (auto& w : St().Windows)
        if (w->Id == id) return w.get();
    return nullptr;
}

SDL_Rect ToDisplay(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    const SDL_Rect& u = St().Usable;
    return SDL_Rect{u.x + x, u.y + u.h - (y + cy), cx, cy};
}

POINTL ToDesktop(int gx, int gy) {
    const SDL_Rect& u = St().Usable;
    return POINTL{gx - u.x, u.y + u.h - 1 - gy};
}

namespace {

uint64_t HostNow() {
    return SDL_GetTicks64();
}

// A post from the window thread itself is seen before the next wait, so only
// other threads need an event; one in flight is enough.
void HostWake() {
    State& s = St();
    if (std::this_thread::get_id() == s.WindowThread) return;
    if (s.WakeQueued.exchange(true)) return;
    SDL_Event e{};
    e.type = s.WakeEvent;
    if (SDL_PushEvent(&e) != 1) s.WakeQueued = false;
}

HWND CloseTarget(HWND top) {
    // A dialog closes itself; the main frame and what belongs to it close the program.
    HostWindow* w = ByTop(top);
    if (w && w->What == Kind::Owned && WinWindowFromID(top, FID_TITLEBAR)) return top;
    return pm::MainFrame();
}

void Handle(const SDL_Event& e) {
    State& s = St();
    switch (e.type) {
    case SDL_SYSWMEVENT:
        s.XPointKnown = PointerOfX11Event(*e.syswm.msg, s.XPointX, s.XPointY);
        DisplayProfileEvent(*e.syswm.msg);
        return;
    case SDL_QUIT: // a signal or the session ending
        if (HWND main = pm::MainFrame())
            WinPostMsg(main, WM_CLOSE, nullptr, nullptr);
        else
            pm::HostQuit();
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (HostWindow* w = ById(e.window.windowID))
                WinPostMsg(CloseTarget(w->Top), WM_CLOSE, nullptr, nullptr);
            return;
        }
        WindowEvent(e.window);
        return;
    case SDL_MOUSEMOTION:
        MouseMotion(e.motion);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        MouseButton(e.button);
        return;
    case SDL_MOUSEWHEEL:
        MouseWheel(e.wheel);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(e.key);
        return;
    case SDL_TEXTINPUT:
        Text(e.text);
        return;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        Drop(e.drop);
        return;
    default:
        if (e.type == s.WakeEvent) s.WakeQueued = false;
        return;
    }
}

void HandleQueued() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Handle(e);
        // An X event's point belongs to the SDL event SDL made of it, right after it.
        if (e.type != SDL_SYSWMEVENT) St().XPointKnown = false;
        if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    }
    State& s = St();
    if (HWND full = std::exchange(s.GrowToDisplay, 0); full && WinIsWindow(0, full)) {
        const SDL_Rect& d = s.Display;
        POINTL bottomLeft = ToDesktop(d.x, d.y + d.h - 1);
        WinSetWindowPos(full, 0, bottomLeft.x, bottomLeft.y, d.w, d.h, SWP_MOVE | SWP_SIZE);
    }
    HWND gained = s.FocusGained;
    s.FocusGained = 0;
    if (gained && WinIsWindow(0, gained) && WinQueryActiveWindow(HWND_DESKTOP) != gained) {
        s.LastActive = gained;
        WinSetWindowPos(gained, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
    }
}

void HostWait(uint64_t untilMs) {
    Present();
    uint64_t now = HostNow();
    int timeout = untilMs == UINT64_MAX ? -1
                  : untilMs <= now      ? 0
                                        : int(std::min<uint64_t>(untilMs - now, INT_MAX));
    if (St().GrowToDisplay) timeout = 0; // the present left a change for the window system
    // Blocks until an event (a post from another thread is one) or the timer.
    if (timeout != 0 && !SDL_WaitEventTimeout(nullptr, timeout)) return;
    HandleQueued();
}

// Only a window manager iconifies and gives the window back (a task bar);
// without one the frame keeps its own minimised form on the desktop.
bool HostIconify(HWND top, bool iconic) {
    HostWindow* w = ByTop(top);
    if (!w || NoWindowManager(w->Win)) return false;
    if (iconic)
        SDL_MinimizeWindow(w->Win);
    else
        SDL_RestoreWindow(w->Win);
    return true;
}

void HostPointerChanged(LONG sptr) {
    SetPointerShape(sptr);
}

// SDL turns SIGINT and SIGTERM into SDL_QUIT when it next pumps, but the signal
// wakes only the thread it lands on, and that is seldom the window thread
// waiting for the display. SDL's handler is wrapped: the signal is sent on to
// the window thread, whose wait it ends.
constexpr int QuitSignals[] = {SIGINT, SIGTERM};
struct sigaction SdlHandlers[std::size(QuitSignals)];
struct sigaction Forwarder;
pthread_t WindowThreadHandle;

void ForwardQuitSignal(int sig) {
    for (size_t i = 0; i < std::size(QuitSignals); ++i) {
        if (QuitSignals[i] != sig) continue;
        const struct sigaction& sdl = SdlHandlers[i];
        if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) sdl.sa_handler(sig);
        sigaction(sig, &Forwarder, nullptr); // SDL's handler installs itself again
    }
    if (!pthread_equal(pthread_self(), WindowThreadHandle)) pthread_kill(WindowThreadHandle, sig);
}

void WrapQuitSignals() {
    WindowThreadHandle = pthread_self();
    Forwarder = {};
    Forwarder.sa_handler = ForwardQuitSignal;
    Forwarder.sa_flags = SA_RESTART; // as SDL asks; the display wait still ends
    sigemptyset(&Forwarder.sa_mask);
    for (size_t i = 0; i < std::size(QuitSignals); ++i) {
        sigaction(QuitSignals[i], nullptr, &SdlHandlers[i]);
        // Only where SDL took the signal (it leaves one the program handles alone).
        if (SdlHandlers[i].sa_handler != SIG_DFL && SdlHandlers[i].sa_handler != SIG_IGN &&
            !(SdlHandlers[i].sa_flags & SA_SIGINFO))
            sigaction(QuitSignals[i], &Forwarder, nullptr);
    }
}

void UnwrapQuitSignals() {
    for (size_t i = 0; i < std::size(QuitSignals); ++i) {
        struct sigaction now;
        sigaction(QuitSignals[i], nullptr, &now);
        if (now.sa_handler == ForwardQuitSignal)
            sigaction(QuitSignals[i], &SdlHandlers[i], nullptr);
    }
}

void StopHost();

void Pump() {
    HandleQueued();
    Present();
}

bool StartHost(const host::Options&, std::string& error) {
    State& s = St();
    if (s.Started) StopHost();
    // Windows are placed and the pointer captured only through X11; native
    // Wayland is the last resort, tried only where a compositor is named (the
    // Wayland library writes its own complaint otherwise). SDL_VIDEODRIVER
    // still overrides (tests).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The display's own window pixels (X11 shared memory), never a GL texture:
    // deciding on one makes SDL probe GL and map each new window a second
    // time, which exposes whatever lies below; rectangles go as they are.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        error = std::string("no usable display (") + SDL_GetError() +
                (display && *display ? std::string(" at ") + display : "") +
                "); --backend=headless runs without one";
        SDL_Quit(); // what the failed start allocated (hints, the error text)
        return false;
    }
    if (SDL_GetDisplayUsableBounds(0, &s.Usable) != 0 || s.Usable.w < 64 || s.Usable.h < 64 ||
        SDL_GetDisplayBounds(0, &s.Display) != 0) {
        error = std::string("the display has no usable area (") + SDL_GetError() +
                "); --backend=headless runs without one";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    WrapQuitSignals();
    TolerateStaleWakeUps();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // for the X events' pointer points
    s.WakeEvent = SDL_RegisterEvents(1);
    s.WakeQueued = false;
    s.WindowThread = std::this_thread::get_id();
    s.Ops = pm::HostOps{};
    s.Ops.Name = "sdl";
    s.Ops.DesktopWidth = s.Usable.w;
    s.Ops.DesktopHeight = s.Usable.h;
    s.Ops.Now = HostNow;
    s.Ops.Wait = HostWait;
    s.Ops.Wake = HostWake;
    s.Ops.TopLevelChanged = TopLevelChanged;
    s.Ops.TrackingChanged = TrackingChanged;
    s.Ops.PointerChanged = HostPointerChanged;
    s.Ops.Iconify = HostIconify;
    s.Stats = Counters{};
    s.Tracking = pm::TrackingChange{};
    s.Dirty = true;
    s.Started = true;
    pm::SetHost(&s.Ops);
    ReadDisplayProfile();
    return true;
}

void StopHost() {
    State& s = St();
    if (!s.Started) return;
    pm::SetHost(nullptr);
    DestroyWindows();
    StopWatchingDisplayProfile();
    UnwrapQuitSignals(); // SDL takes its own handlers away
    // Closing the display reads the errors of the last wake-ups, which may have
    // gone to a window destroyed just now: the handler that ignores them stays
    // until then (Xlib's own would end the program with 1).
    SDL_Quit(); // also what SDL loaded for the video driver
    RestoreErrorHandler();
    s.Started = false;
}

const ModuleOps Ops = {
    ModuleVersion,
    StartHost,
    StopHost,
    [] { return St().Stats; },
    [] { St().Stats = Counters{}; },
    Pump,
    [](HWND top) -> uint32_t {
        HostWindow* w = ByTop(top);
        return w && w->Shown ? w->Id : 0;
    },
};

} // namespace

} // namespace qel::sdl

extern "C" __attribute__((visibility("default"))) const qel::sdl::ModuleOps*
qel_sdl_host(const qel::sdl::ProgramOps& program) {
    qel::sdl::Program = program;
    return &qel::sdl::Ops;
}
