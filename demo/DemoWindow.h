#pragma once
// What the demo modes share: the main window's first place and the message loop.
#include "platform/pm/pm.h"

// The centre three quarters of the desktop, shown and active.
inline void PlaceOnDesktop(HWND frame) {
    SWP desk;
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    WinSetWindowPos(frame, 0, desk.x + desk.cx / 8, desk.y + desk.cy / 8, desk.cx / 4 * 3,
                    desk.cy / 4 * 3, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
}

inline void RunMessageLoop(HAB hab) {
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0))
        WinDispatchMsg(hab, &q);
}
