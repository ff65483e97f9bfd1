// X11 requests SDL does not make: an owned window's owner, so that the window
// manager keeps it above (also above a full-screen owner), raising a window
// without moving the focus and the focus without raising, and whether a window
// manager runs at all; the pointer's place in an X event; and the X errors
// SDL's wake-ups cause.
#include "platform/host/sdl/SdlInternal.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <vector>

namespace qel::sdl {

namespace {

bool X11Of(SDL_Window* win, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return win && SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11;
}

XErrorHandler PreviousErrorHandler = nullptr;
bool Tolerating = false;
constexpr unsigned char SendEventRequest = 25; // X_SendEvent (Xproto.h clashes with BOOL)

// SDL ends a wait by sending an event to one of its windows over a connection of
// its own; the window may be destroyed on the main connection before the server
// gets there, and the failed send is no fault (Xlib's own handler would exit).
int IgnoreStaleWakeUps(Display* display, XErrorEvent* e) {
    if (e->request_code == SendEventRequest && e->error_code == BadWindow) return 0;
    return PreviousErrorHandler ? PreviousErrorHandler(display, e) : 0;
}

} // namespace

void TolerateStaleWakeUps() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || Tolerating) return;
    PreviousErrorHandler = XSetErrorHandler(IgnoreStaleWakeUps);
    Tolerating = true;
}

void RestoreErrorHandler() {
    if (!Tolerating) return;
    Tolerating = false;
    XErrorHandler now = XSetErrorHandler(PreviousErrorHandler);
    if (now != IgnoreStaleWakeUps) XSetErrorHandler(now); // not ours to take away
    PreviousErrorHandler = nullptr;
}

void KeepAbove(SDL_Window* win, SDL_Window* owner) {
    SDL_SysWMinfo a, b;
    if (!X11Of(win, a) || !X11Of(owner, b)) return;
    XSetTransientForHint(a.info.x11.display, a.info.x11.window, b.info.x11.window);
    XFlush(a.info.x11.display);
}

bool NoWindowManager(SDL_Window* win) {
    SDL_SysWMinfo a;
    if (!X11Of(win, a)) return false;
    Display* d = a.info.x11.display;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool none = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) != Success ||
                count == 0;
    if (data) XFree(data);
    return none;
}

void FocusQuietly(SDL_Window* win) {
    SDL_SysWMinfo a;
    if (!X11Of(win, a)) {
        SDL_SetWindowInputFocus(win);
        return;
    }
    XWindowAttributes attributes;
    Display* d = a.info.x11.display;
    // Only a mapped window can have the focus; asking for it otherwise is an X error.
    if (!XGetWindowAttributes(d, a.info.x11.window, &attributes) ||
        attributes.map_state != IsViewable)
        return;
    XSetInputFocus(d, a.info.x11.window, RevertToParent, CurrentTime);
    XFlush(d);
}

bool PointerOfX11Event(const SDL_SysWMmsg& msg, int& x, int& y) {
    if (msg.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg.msg.x11.event;
    switch (e.type) {
    case MotionNotify:
        x = e.xmotion.x_root, y = e.xmotion.y_root;
        return true;
    case ButtonPress:
    case ButtonRelease:
        x = e.xbutton.x_root, y = e.xbutton.y_root;
        return true;
    default:
        return false;
    }
}

namespace {

// The ICC Profiles in X convention: _ICC_PROFILE on the first screen's root,
// _ICC_PROFILE_n on screen n; 8-bit items of type CARDINAL.
constexpr long MostProfileWords = (4L << 20) / 4;
bool Watching = false;

Atom ProfileAtom(Display* d, Bool onlyIfExists) {
    const int screen = DefaultScreen(d);
    const std::string name =
        screen == 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(screen);
    return XInternAtom(d, name.c_str(), onlyIfExists);
}

std::vector<uint8_t> ReadProfile(Display* d) {
    std::vector<uint8_t> icc;
    const Atom atom = ProfileAtom(d, True);
    if (atom == None) return icc;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, MostProfileWords, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        format == 8 && after == 0 && data)
        icc.assign(data, data + count); // a larger one is none
    if (data) XFree(data);
    return icc;
}

} // namespace

void ReadDisplayProfile() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // SDL's own connection is not to be had before a window exists.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    pm::HostDisplayProfile(ReadProfile(d));
    XCloseDisplay(d);
}

void WatchDisplayProfile(SDL_Window* win) {
    SDL_SysWMinfo a;
    if (Watching || !X11Of(win, a)) return;
    Display* d = a.info.x11.display;
    XWindowAttributes root;
    if (!XGetWindowAttributes(d, DefaultRootWindow(d), &root)) return;
    XSelectInput(d, DefaultRootWindow(d), root.your_event_mask | PropertyChangeMask);
    XFlush(d);
    Watching = true;
    // A change between the start and now.
    pm::HostDisplayProfile(ReadProfile(d));
}

void StopWatchingDisplayProfile() {
    Watching = false;
}

bool DisplayProfileEvent(const SDL_SysWMmsg& msg) {
    if (msg.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg.msg.x11.event;
    if (e.type != PropertyNotify) return false;
    Display* d = e.xproperty.display;
    if (e.xproperty.window != DefaultRootWindow(d) || e.xproperty.atom != ProfileAtom(d, False))
        return false;
    pm::HostDisplayProfile(ReadProfile(d));
    return true;
}

void RaiseQuietly(SDL_Window* win) {
    SDL_SysWMinfo a;
    if (!X11Of(win, a)) return;
    XRaiseWindow(a.info.x11.display, a.info.x11.window);
    XFlush(a.info.x11.display);
}

} // namespace qel::sdl
