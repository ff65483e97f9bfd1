// The active top level and the focus window.
#include "platform/pm/System.h"

namespace pm {

namespace {

// Keeps two shared handles, the active top level and the window with the focus, and tells windows
// when either changes. Setting the focus also activates the top level around it, and the loser
// hears of a change before the winner. Handlers may move the focus or activation or destroy
// windows, so the state is stored before a message is sent and checked again afterwards.
FocusState& F() {
    return State().Focus;
}

} // namespace

bool TakesActivation(const Window* top) {
    // The system menu's popup and a frame with only a thin border (a bubble)
    // show over the others without taking the activation from them.
    if (!top || !top->Class) return true;
    if (top->Class->Name == "#4") return false;
    if (!IsFrame(top)) return true;
    if (top->Style & (FS_SIZEBORDER | FS_DLGBORDER | FS_TASKLIST)) return true;
    return WinWindowFromID(top->Handle, FID_TITLEBAR) || WinWindowFromID(top->Handle, FID_SYSMENU);
}

void ActivateTop(HWND top) {
    FocusState& s = F();
    if (s.Active == top || !Win(top) || !TakesActivation(Win(top))) return;
    HWND old = s.Active;
    s.Active = top;
    NotifyTop(old, TopDeactivated);
    NotifyTop(top, TopActivated);
    if (Win(old)) WinSendMsg(old, WM_ACTIVATE, MPFROMLONG(0), MPFROMHWND(top));
    // The old window's handler may have activated another window or destroyed this one, and then
    // no activation message is due.
    if (Win(top) && s.Active == top) WinSendMsg(top, WM_ACTIVATE, MPFROMLONG(1), MPFROMHWND(old));
}

void ActivateNext(HWND leaving) {
    Window* d = Win(HWND_DESKTOP);
    // Searches from the end of the desktop's children and passes over the window that is leaving;
    // with no candidate the activation stays as it was.
    for (auto it = d->Children.rbegin(); it != d->Children.rend(); ++it)
        if (Window* w = Win(*it); *it != leaving && IsShowing(w) && TakesActivation(w)) {
            ActivateTop(*it);
            return;
        }
}

void ForgetFocus(HWND h) {
    if (F().Focus == h) F().Focus = 0;
    if (F().Active == h) F().Active = 0;
}

} // namespace pm

using namespace pm;

BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
    FocusState& s = F();
    Window* w = Win(hwndSetFocus);
    if (hwndSetFocus && (!w || w->Destroying)) return FALSE;
    // The desktop stands for no focus at all: the old window still hears of the loss, and no
    // window gains it.
    if (hwndSetFocus == HWND_DESKTOP) hwndSetFocus = 0;
    if (s.Focus == hwndSetFocus) return TRUE;
    HWND old = s.Focus;
    s.Focus = hwndSetFocus;
    if (Win(old)) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwndSetFocus), MPFROMLONG(0));
    if (hwndSetFocus && s.Focus == hwndSetFocus) {
        if (Window* top = Top(Win(hwndSetFocus)); top && s.Active != top->Handle)
            WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        if (s.Focus == hwndSetFocus && Win(hwndSetFocus))
            WinSendMsg(hwndSetFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(1));
    }
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    return F().Focus;
}

HWND WinQueryActiveWindow(HWND) {
    return F().Active;
}
