// X11 requests SDL does not make: an owned window's owner, so that the window
// manager keeps it above (also above a full-screen owner), raising a window
// without moving the focus and the focus without raising, and whether a window
// manager runs at all; the pointer's place in an X event; and the X errors
// SDL's wake-ups cause.
#include "platform/host/sdl/SdlInternal.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>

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

void RaiseQuietly(SDL_Window* win) {
    SDL_SysWMinfo a;
    if (!X11Of(win, a)) return;
    XRaiseWindow(a.info.x11.display, a.info.x11.window);
    XFlush(a.info.x11.display);
}

} // namespace qel::sdl
