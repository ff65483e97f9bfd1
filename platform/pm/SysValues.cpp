// System values: the desktop's size from the host, the window system's metrics.
#include "platform/pm/PmInternal.h"

using pm::Window;

// Answers system value queries from a fixed table of metrics, apart from the screen size. That
// comes from the desktop window once it exists, else from the host, else it is 0. The window
// handle is ignored, so the answers hold for the whole system.
LONG WinQuerySysValue(HWND, LONG iSysValue) {
    const Window* desktop = pm::Win(HWND_DESKTOP);
    const pm::HostOps* host = pm::TheHost();
    switch (iSysValue) {
    case SV_CXSCREEN:
        return desktop ? desktop->Cx : (host ? host->DesktopWidth : 0);
    case SV_CYSCREEN:
        return desktop ? desktop->Cy : (host ? host->DesktopHeight : 0);
    case SV_CXVSCROLL:
        return 16;
    case SV_CYHSCROLL:
        return 16;
    case SV_CXBORDER:
        return 1;
    case SV_CYBORDER:
        return 1;
    case SV_CXSIZEBORDER:
        return 4;
    case SV_CYSIZEBORDER:
        return 4;
    case SV_CXDLGFRAME:
        return 3;
    case SV_CYDLGFRAME:
        return 3;
    case SV_CYTITLEBAR:
        return 20;
    case SV_CXMINMAXBUTTON:
        return 18;
    case SV_CYMINMAXBUTTON:
        return 18;
    case SV_CXDBLCLK:
        return 4;
    case SV_CYDBLCLK:
        return 4;
    case SV_CYMENU:
        return 20;
    case SV_DBLCLKTIME:
        return 500;
    case SV_CXICON:
        return 32;
    case SV_CYICON:
        return 32;
    case SV_CXPOINTER:
        return 32;
    case SV_CYPOINTER:
        return 32;
    case SV_CXVSLIDER:
        return 16;
    case SV_CYHSLIDER:
        return 16;
    // An unknown value gives 0, which is also what the screen size gives with neither desktop nor
    // host.
    default:
        return 0;
    }
}
